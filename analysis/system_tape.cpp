#include "analysis/system_tape.h"

#include <algorithm>
#include <string>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kBlockMarker = 0x3C;
constexpr std::uint8_t kTransferMarker = 0x78;
constexpr std::uint32_t kNameLength = 6;
// Data of no known meaning is shown only this far: twenty dump lines.
constexpr std::uint32_t kMaxStrayDump = 320;

bool IsMarker(std::uint8_t c) { return c == kBlockMarker || c == kTransferMarker; }
bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

class SystemAnalyser {
 public:
  SystemAnalyser(TapeFile& file, ListContext& context) : file_(file), context_(context), list_(context.list) {
    const ByteView bytes = ProgramBytes(file);
    d_ = bytes.data;
    end_ = bytes.size;
  }

  void Run() {
    Header();
    Blocks();
    AddVerdict(bad_, suspicious_, file_, list_);
  }

 private:
  std::uint32_t NextMarker(std::uint32_t from) const {
    while (from < end_ && !IsMarker(d_[from])) ++from;
    return from;
  }

  void DumpStray(std::uint32_t from) {
    const std::uint32_t rest = end_ - from;
    HexDump(false, d_ + from, std::min(rest, kMaxStrayDump), 0, context_);
    if (rest > kMaxStrayDump) list_.AddLine("...");
  }

  void Header() {
    context_.MarkLine(d_);
    if (end_ > 0 && d_[0] == 0x00) {
      std::uint32_t n = 0;
      while (n < end_ && d_[n] == 0x00) ++n;
      p_ = n < end_ ? n + 1 : end_;
      list_.AddLine(Format("Header level 2 %u times 00h then A5h", n));
    }
    if (p_ < end_) ++p_;  // the 55h

    std::string text = "SYSTEM tape 55h name '";
    std::uint32_t nameLength = 0;
    while (p_ < end_ && !IsMarker(d_[p_]) && IsPrintable(d_[p_])) {
      text.push_back(static_cast<char>(d_[p_]));
      ++p_;
      ++nameLength;
      // A long run of printable bytes is no real name, but must not outgrow
      // a list line either.
      if (text.size() > kListLineCut) {
        list_.AddLine(text);
        text.clear();
      }
    }
    text.push_back('\'');
    list_.AddLine(text);

    if (p_ < end_ && !IsMarker(d_[p_])) {
      const std::uint32_t q = NextMarker(p_);
      HexDump(false, d_ + p_, q - p_, 0, context_);
      nameLength += q - p_;
      p_ = q;
    }
    if (nameLength < kNameLength) {
      list_.AddLine("the name is shorter than 6 characters OK but odd");
      suspicious_ = true;
    } else if (nameLength > kNameLength) {
      list_.AddLine("the name is longer than 6 characters");
      list_.AddLine("only 6 characters are significant");
      suspicious_ = true;
    }
  }

  void Blocks() {
    bool firstBlock = true;
    std::uint32_t previousEnd = 0;
    while (p_ < end_) {
      const std::uint8_t c = d_[p_];
      context_.MarkLine(d_ + p_);
      if (c == kBlockMarker) {
        ++p_;
        if (p_ + 3 > end_) {
          // Cut right after the marker or inside the count or address: the
          // tape is incomplete, whatever was read before.
          context_.MarkFault(d_ + p_ - 1, d_ + end_ - 1);
          list_.AddLine("unexpected end of file");
          bad_ = true;
          return;
        }
        const std::uint32_t count = d_[p_] == 0 ? 256 : d_[p_];
        const std::uint32_t address = d_[p_ + 1] | (static_cast<std::uint32_t>(d_[p_ + 2]) << 8);
        const std::uint32_t data = p_ + 3;
        const bool contiguous = firstBlock || address == previousEnd;
        std::string text;
        if (data + count + 1 > end_) {
          text = Format("load block 3Ch for %04Xh-%04Xh", address, address + count);
          text.append(contiguous ? "     " : " gap ");
          text.append(" csum missing bad!");
          bad_ = true;
          context_.MarkFault(d_ + p_ - 1, d_ + end_ - 1);
          list_.AddLine(text);
          HexDump(true, d_ + data, end_ - data, address, context_);
          context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
          list_.AddLine("unexpected end of file");
          return;
        }
        text = Format("load block for %04Xh-%04Xh", address, (address + count) & 0xFFFF);
        text.append(contiguous ? "     " : " gap ");
        firstBlock = false;
        previousEnd = (address + count) & 0xFFFF;
        std::uint32_t sum = (address >> 8) + (address & 0xFF);
        for (std::uint32_t i = 0; i < count; ++i) sum += d_[data + i];
        sum &= 0xFF;
        Appendf(text, " csum %02Xh", sum);
        const std::uint8_t stored = d_[data + count];
        if (stored == sum) {
          text.append(" OK");
        } else {
          Appendf(text, "!=%02Xh bad!", stored);
          bad_ = true;
          // The whole block, marker to checksum: any of its bytes may be the wrong one.
          context_.MarkFault(d_ + p_ - 1, d_ + data + count);
        }
        list_.AddLine(text);
        HexDump(true, d_ + data, count, address, context_);
        p_ = data + count + 1;
      } else if (c == kTransferMarker) {
        ++p_;
        if (end_ - p_ < 2) {
          context_.MarkFault(d_ + p_ - 1, d_ + end_ - 1);
          list_.AddLine("transfer address 78h truncated bad!");
          bad_ = true;
          context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
          list_.AddLine("unexpected end of file");
          return;
        }
        const std::uint32_t entry = d_[p_] | (static_cast<std::uint32_t>(d_[p_ + 1]) << 8);
        list_.AddLine(Format("transfer address 78h %04Xh", entry));
        list_.AddLine("end");
        const std::uint32_t rest = end_ - (p_ + 2);
        if (rest >= 2) {
          context_.MarkFault(d_ + p_ + 2, d_ + end_ - 1);
          list_.AddLine(Format("extra %ld (%04lxh) bytes of data after the end", static_cast<long>(rest),
                               static_cast<unsigned long>(rest)));
          list_.AddLine("possibly another program or accompanying data");
          DumpStray(p_ + 2);
          suspicious_ = true;
        } else if (rest == 0 && file_.partialLastByte) {
          list_.AddLine("last byte incomplete possibly bad transferaddress");
          suspicious_ = true;
        }
        return;
      } else {
        const std::uint32_t q = NextMarker(p_);
        if (q < end_) {
          context_.MarkFault(d_ + p_, d_ + q - 1);
          list_.AddLine("extra data, possibly garbage - is ignored");
          HexDump(false, d_ + p_, q - p_, 0, context_);
          suspicious_ = true;
          p_ = q;
        } else {
          context_.MarkFault(d_ + p_, d_ + end_ - 1);
          list_.AddLine("unrecognized garbage bad!");
          bad_ = true;
          DumpStray(p_);
          context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
          list_.AddLine("unexpected end of file");
          return;
        }
      }
    }
  }

  TapeFile& file_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_ = nullptr;
  std::uint32_t end_ = 0;
  std::uint32_t p_ = 0;
  bool bad_ = false;
  bool suspicious_ = false;
};

}  // namespace

void AnalyseSystemTape(TapeFile& file, ListContext& context) { SystemAnalyser(file, context).Run(); }

SystemTapeLoad ReadSystemTapeLoad(const TapeFile& file) {
  const ByteView bytes = ProgramBytes(file);
  const std::uint8_t* d = bytes.data;
  const std::uint32_t end = bytes.size;
  auto nextMarker = [&](std::uint32_t from) {
    while (from < end && !IsMarker(d[from])) ++from;
    return from;
  };
  std::uint32_t p = 0;
  if (end > 0 && d[0] == 0x00) {
    while (p < end && d[p] == 0x00) ++p;
    p = p < end ? p + 1 : end;  // past the sync byte
  }
  if (p < end) ++p;  // the 55h
  while (p < end && !IsMarker(d[p]) && IsPrintable(d[p])) ++p;
  p = nextMarker(p);

  SystemTapeLoad load;
  while (p < end) {
    if (d[p] == kBlockMarker) {
      if (p + 4 > end) break;
      const std::uint32_t count = d[p + 1] == 0 ? 256 : d[p + 1];
      const auto address = static_cast<std::uint16_t>(d[p + 2] | (d[p + 3] << 8));
      const std::uint32_t data = p + 4;
      const std::uint32_t present = std::min(count, end - data);
      load.blocks.push_back({address, std::vector<std::uint8_t>(d + data, d + data + present)});
      if (data + count + 1 > end) break;
      p = data + count + 1;
    } else if (d[p] == kTransferMarker) {
      if (end - p >= 3) load.transfer = static_cast<std::uint16_t>(d[p + 1] | (d[p + 2] << 8));
      break;
    } else {
      p = nextMarker(p);
    }
  }
  return load;
}

}  // namespace bitloom
