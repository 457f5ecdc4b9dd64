/*
 * Lists a Level I BASIC program from the content model ReadContentAs builds, as a full analysis or
 * as bare program lines. Run starts with the header, Body follows with the address fields and the
 * lines, and the checksum comes last if Body reached its byte. Line marks are made in both modes
 * so that a listing also leads to its bytes, while fault marks and messages belong to the
 * analysis. The file's ok flag is settled after the list is filled.
 */
#include "analysis/level1_basic.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

bool IsLevel1Character(std::uint8_t c) { return c >= 0x20 && c <= 0x5F; }

class Level1Lister {
 public:
  Level1Lister(bool analysisMode, const FileContent& content, ListContext& context)
      : analysis_(analysisMode),
        c_(content),
        context_(context),
        list_(context.list),
        d_(content.bytes.data()),
        end_(static_cast<std::uint32_t>(content.bytes.size())) {}

  void Run() {
    if (analysis_) ListLevel1Header(c_, context_);
    else context_.MarkLine(d_);
    // Body stands first in the condition because it lists the program in both modes; the other
    // order would leave a plain listing empty.
    if (Body() && analysis_) {
      context_.MarkLine(d_ + end_ - 1);
      std::string text = Format("checksum %02Xh ", c_.checksum.stored);
      if (c_.checksum.check == Check::Holds) {
        text.append("ok");
      } else {
        Appendf(text, "error (calculated %02Xh)", c_.checksum.computed);
        // The sum covers the whole program: any of its bytes may be wrong.
        context_.MarkFault(d_ + c_.sync + 5, d_ + end_ - 1);
      }
      list_.AddLine(text);
    }
  }

 private:
  void Truncated() {
    if (!analysis_) return;
    // Missing bytes have no position, so the last one present carries the mark.
    if (end_ > 0) context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
    list_.AddLine("truncated");
  }

  // Returns true when a checksum byte is there to be checked.
  bool Body() {
    const std::uint32_t sync = c_.sync;
    // Two start and two stop address bytes follow the sync byte, so the program begins at sync +
    // 5. With the sync at 128, at least 133 bytes are needed.
    if (sync + 5 > end_) {
      // The address fields are missing.
      Truncated();
      return false;
    }
    context_.MarkLine(d_ + sync + 1);
    if (analysis_) list_.AddLine("Start address 4200h level 1 basic");
    const std::string text = Format("Stop address %04Xh ", static_cast<unsigned>(c_.stop.value_or(0))) +
                             StopAddressText(c_, kLevel1BasicStart);
    context_.MarkLine(d_ + sync + 3);
    if (analysis_) {
      const Fault* stop = c_.Find(FaultKind::StopAddress);
      if (stop && stop->severity == Severity::Bad) context_.MarkFault(d_ + sync + 3, d_ + sync + 4);
      list_.AddLine(text);
    }
    if (sync + 5 == end_) {
      // Not even a checksum byte.
      Truncated();
      return false;
    }
    // Bytes without a single program line count as truncated, but the last byte is still checked
    // as the checksum.
    if (c_.lines.empty()) Truncated();
    for (const ProgramLine& line : c_.lines) Line(line);
    return true;
  }

  void Line(const ProgramLine& line) {
    context_.MarkLine(d_ + line.bytes.first);
    if (line.numberOutOfOrder && analysis_) {
      context_.MarkFault(d_ + line.bytes.first, d_ + line.bytes.first + 1);
      list_.AddLine("bad linenumber");
    }
    std::string text = Format("%u", static_cast<unsigned>(line.number));
    for (std::uint32_t q = line.text.first; q < line.text.end; ++q) {
      const std::uint8_t c = d_[q];
      // The analysis shows a byte outside 20h to 5Fh as two hex digits between angle quotes; the
      // plain listing drops it.
      if (IsLevel1Character(c)) {
        text.push_back(static_cast<char>(c));
      } else if (analysis_) {
        // Noise makes this the common case: no printf per byte.
        char shown[4] = {'\xAB', 0, 0, '\xBB'};
        PutHexByte(shown + 1, c);
        text.append(shown, sizeof shown);
      }
      // Cut only when the line goes on, so that no empty piece follows.
      if (text.size() > kListLineCut && q + 1 < line.text.end) {
        list_.AddLine(text);
        text.clear();
      }
    }
    list_.AddLine(text);
    // The text read so far is listed first, then the note that the line is cut short.
    if (!line.linked) Truncated();
  }

  const bool analysis_;
  const FileContent& c_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_;
  const std::uint32_t end_;
};

}  // namespace

void ListLevel1Basic(bool analysisMode, TapeFile& file, ListContext& context) {
  const FileContent c = ReadContentAs(file, ContentKind::Level1Basic);
  Level1Lister(analysisMode, c, context).Run();
  if (analysisMode) AddVerdict(c, file, context.list);
  else if (c.ListingBad()) file.ok = 0;
}

}  // namespace bitloom
