/*
 * Turns a SYSTEM tape into an analysis listing. The tape is first split into a name and records,
 * then the header lines are written, then the records in tape order, and the verdict closes the
 * list. A fault mark belongs to the next line added, so each one is set directly before the line
 * that reports it, and after any hex dump that comes earlier. All positions are offsets into the
 * same content bytes.
 */
#include "analysis/system_tape.h"

#include <algorithm>
#include <string>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"
#include "content/file_content.h"
#include "decode/tape_format.h"

namespace bitloom {
namespace {

// Data of no known meaning is shown only this far: twenty dump lines.
constexpr std::uint32_t kMaxStrayDump = 320;

bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// Keeps references to the content and the context, plus a pointer into the content's bytes, so
// both must outlive it. Header() is meant to run before Records(), since the lines land in the
// list in call order.
class SystemLister {
 public:
  SystemLister(const FileContent& content, bool partialLastByte, ListContext& context)
      : c_(content),
        partialLastByte_(partialLastByte),
        context_(context),
        list_(context.list),
        d_(content.bytes.data()),
        end_(static_cast<std::uint32_t>(content.bytes.size())) {}

  void Header() {
    context_.MarkLine(d_);
    if (end_ > 0 && d_[0] == kPulseLeaderByte)
      list_.AddLine(Format("Header level 2 %u times 00h then A5h", c_.leaderZeros));
    std::string text = "SYSTEM tape 55h name '";
    std::uint32_t p = c_.nameBytes.first;
    // Stops at the first marker or unprintable byte, even inside the name's range; whatever is
    // left of the range goes to the hex dump below.
    while (p < c_.nameBytes.end && !IsSystemMarker(d_[p]) && IsPrintable(d_[p])) {
      text.push_back(static_cast<char>(d_[p++]));
      // A long run of printable bytes is no real name, but must not outgrow
      // a list line either.
      if (text.size() > kListLineCut) {
        // The opening text takes 22 characters, so the first line is cut once it holds 329
        // characters of the name; lines after it hold 351.
        list_.AddLine(text);
        text.clear();
      }
    }
    text.push_back('\'');
    list_.AddLine(text);
    if (p < c_.nameBytes.end) HexDump(false, d_ + p, c_.nameBytes.end - p, 0, context_);
    // The length counts the whole name range, including bytes that were dumped instead of shown as
    // text.
    if (c_.nameBytes.size() < kSystemNameLength) {
      list_.AddLine("the name is shorter than 6 characters OK but odd");
    } else if (c_.nameBytes.size() > kSystemNameLength) {
      list_.AddLine("the name is longer than 6 characters");
      list_.AddLine("only 6 characters are significant");
    }
  }

  void Records() {
    bool firstBlock = true;
    std::uint32_t previousEnd = 0;
    for (const SystemRecord& record : c_.records) {
      const std::uint32_t at = record.bytes.first;
      context_.MarkLine(d_ + at);
      switch (record.type) {
        case SystemRecord::Type::Block: {
          const TapeBlock& b = c_.blocks[record.block];
          const std::uint32_t address = b.load.address;
          // The first block has no predecessor and so never shows a gap. After a block of 256
          // bytes at 4300h, previousEnd is 4400h: a block at 4400h follows on, one at 4500h is
          // marked " gap ".
          const bool contiguous = firstBlock || address == previousEnd;
          std::string text;
          if (b.check == Check::Missing) {
            text = Format("load block 3Ch for %04Xh-%04Xh", address, address + b.count);
            text.append(contiguous ? "     " : " gap ");
            text.append(" csum missing bad!");
            context_.MarkFault(d_ + at, d_ + end_ - 1);
            list_.AddLine(text);
            // Dumps the bytes actually present, not b.count, because the file ends inside this
            // block.
            HexDump(true, d_ + b.data.first, b.data.size(), address, context_);
            // Set only after the dump, whose lines would otherwise take the mark. It points at the
            // last byte, where the tape breaks off.
            context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
            list_.AddLine("unexpected end of file");
            break;
          }
          text = Format("load block for %04Xh-%04Xh", address, (address + b.count) & 0xFFFF);
          text.append(contiguous ? "     " : " gap ");
          firstBlock = false;
          // Wraps at 64K, so a block of 256 bytes at FF00h ends at 0000h and a next block at 0000h
          // counts as contiguous.
          previousEnd = (address + b.count) & 0xFFFF;
          Appendf(text, " csum %02Xh", b.computed);
          if (b.check == Check::Holds) {
            text.append(" OK");
          } else {
            Appendf(text, "!=%02Xh bad!", b.stored);
            // The whole block, marker to checksum: any of its bytes may be the wrong one.
            context_.MarkFault(d_ + at, d_ + record.bytes.end - 1);
          }
          list_.AddLine(text);
          HexDump(true, d_ + b.data.first, b.count, address, context_);
          break;
        }
        case SystemRecord::Type::Cut:
          // Cut right after a marker or inside its fields: the tape is
          // incomplete, whatever was read before.
          context_.MarkFault(d_ + at, d_ + end_ - 1);
          // A cut transfer address gets two lines: the first takes the mark set above, from the
          // marker to the end, and the second needs its own. Any other cut uses the first mark for
          // the end-of-file line.
          if (d_[at] == kTransferMarker) {
            list_.AddLine("transfer address 78h truncated bad!");
            context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
          }
          list_.AddLine("unexpected end of file");
          break;
        case SystemRecord::Type::Transfer: {
          // Relies on the entry address being set whenever a Transfer record exists.
          list_.AddLine(Format("transfer address 78h %04Xh", static_cast<unsigned>(*c_.entry)));
          list_.AddLine("end");
          // Counts the bytes behind the transfer address. Two or more are reported and dumped, a
          // single one adds no line, and none at all makes an incomplete last byte fall in the
          // address itself.
          const std::uint32_t rest = end_ - record.bytes.end;
          if (rest >= 2) {
            context_.MarkFault(d_ + record.bytes.end, d_ + end_ - 1);
            list_.AddLine(Format("extra %ld (%04lxh) bytes of data after the end", static_cast<long>(rest),
                                 static_cast<unsigned long>(rest)));
            list_.AddLine("possibly another program or accompanying data");
            DumpStray(record.bytes.end);
          } else if (rest == 0 && partialLastByte_) {
            list_.AddLine("last byte incomplete possibly bad transferaddress");
          }
          break;
        }
        case SystemRecord::Type::Stray:
          context_.MarkFault(d_ + at, d_ + record.bytes.end - 1);
          list_.AddLine("extra data, possibly garbage - is ignored");
          HexDump(false, d_ + at, record.bytes.size(), 0, context_);
          break;
        case SystemRecord::Type::Garbage:
          context_.MarkFault(d_ + at, d_ + end_ - 1);
          list_.AddLine("unrecognized garbage bad!");
          DumpStray(at);
          context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
          list_.AddLine("unexpected end of file");
          break;
      }
    }
  }

 private:
  // With 1000 bytes left it dumps 320 and adds "..."; with exactly 320 it dumps them all and adds
  // nothing.
  void DumpStray(std::uint32_t from) {
    const std::uint32_t rest = end_ - from;
    HexDump(false, d_ + from, std::min(rest, kMaxStrayDump), 0, context_);
    if (rest > kMaxStrayDump) list_.AddLine("...");
  }

  const FileContent& c_;
  const bool partialLastByte_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_;
  std::uint32_t end_;
};

}  // namespace

void AnalyseSystemTape(TapeFile& file, ListContext& context) {
  const FileContent content = ReadContentAs(file, ContentKind::System);
  SystemLister lister(content, file.partialLastByte != 0, context);
  lister.Header();
  lister.Records();
  // The verdict comes from the content reader, not from the lines written above; content without
  // one counts as all ok.
  const Verdict verdict = content.verdict().value_or(Verdict::AllOk);
  AddVerdict(verdict == Verdict::Bad, verdict == Verdict::Suspicious, file, context.list);
}

}  // namespace bitloom
