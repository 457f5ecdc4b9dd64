/*
 * Chooses what the content view lists for a tape file and maps listed bytes back to places in the
 * raw recording. ShowFileContent stores the file in the ListContext, picks a producer by content
 * kind and tab, then appends closing lines to an analysis. The producers pass plain byte addresses
 * to MarkLine and MarkFault, which look them up in the file's raw and framed buffers, so marks
 * find nothing until context.file is set. FileFaults runs the same analysis into a sink of its own
 * to collect the fault spans.
 */
#include "analysis/content_view.h"

#include "analysis/disassembly_view.h"
#include "analysis/hex_dump.h"
#include "analysis/level1_basic.h"
#include "analysis/level1_code.h"
#include "analysis/level1_dump.h"
#include "analysis/level2_basic.h"
#include "analysis/line_text.h"
#include "analysis/system_tape.h"
#include "content/file_content.h"
#include "decode/framing.h"
#include "decode/tape_format.h"

namespace bitloom {

// Takes the address of a byte, so a producer need not know which buffer its data came from. An
// address outside both buffers marks nothing.
void ListContext::MarkLine(const std::uint8_t* at) const {
  if (!file || !at) return;
  // The addresses are compared as integers because the order of pointers into different arrays is
  // unspecified in C++.
  const auto in = [at](const LedgerBytes& bytes) -> std::optional<std::uint32_t> {
    const auto p = reinterpret_cast<std::uintptr_t>(at);
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
    if (!bytes.data() || p < first || p >= first + bytes.size()) return std::nullopt;
    return static_cast<std::uint32_t>(p - first);
  };
  if (const auto raw = in(file->raw)) {
    list.MarkRawOffset(*raw);
  } else if (const auto framed = in(file->framed)) {
    list.MarkRawOffset(RawOffsetOfFramed(*framed));
  }
}

// Both ends are inclusive and must lie in the same buffer; a pair that is reversed, null or split
// between raw and framed gives no span.
std::optional<RawSpan> ListContext::RawSpanOf(const std::uint8_t* first, const std::uint8_t* last) const {
  if (!file || !first || !last || last < first) return std::nullopt;
  const auto in = [](const LedgerBytes& bytes, const std::uint8_t* p) -> std::optional<std::uint32_t> {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    if (!bytes.data() || at < begin || at >= begin + bytes.size()) return std::nullopt;
    return static_cast<std::uint32_t>(at - begin);
  };
  const auto a = in(file->raw, first), b = in(file->raw, last);
  if (a && b) return RawSpan{*a, *b};
  const auto fa = in(file->framed, first), fb = in(file->framed, last);
  if (!fa || !fb) return std::nullopt;
  // A de-framed byte takes nine stream bits, its framing bit first.
  const auto rawByte = [](std::uint64_t bit) { return static_cast<std::uint32_t>(kHiStreamStart + bit / 8); };
  // Framed byte 1 has stream bits 9 to 17, so it touches raw bytes 1 and 2 of the stream;
  // neighbouring framed bytes can therefore share a raw byte. The ull suffix keeps the product in
  // 64 bits.
  RawSpan span{rawByte(9ull * *fa), rawByte(9ull * *fb + 8)};
  if (file->rawLength() > 0) span.last = std::min(span.last, file->rawLength() - 1);
  return span;
}

// A fault whose bytes cannot be placed is still reported, without a span, so that it is not lost
// from the list.
void ListContext::MarkFault(const std::uint8_t* first, const std::uint8_t* last) const {
  if (const auto span = RawSpanOf(first, last)) list.MarkFault(span);
  else list.MarkFault(std::nullopt);
}

// A line owns the bytes from its offset up to the next higher offset of a later line. With offsets
// 10, 10 and 26 in 100 raw bytes, the first two lines both give 10 to 25 and the third gives 26 to
// 99.
std::optional<RawSpan> LineOffsets::BytesOf(std::size_t line, std::uint32_t rawLength) const {
  const std::optional<std::uint32_t> from = Of(line);
  if (!from || *from >= rawLength) return std::nullopt;
  // A fault that starts at the line's own offset is more exact than the distance to the next line.
  if (lines_[line].fault && lines_[line].fault->first == *from) return lines_[line].fault;
  std::uint32_t last = rawLength - 1;
  for (std::size_t next = line + 1; next < lines_.size(); ++next) {
    if (lines_[next].offset && *lines_[next].offset > *from) {
      last = *lines_[next].offset - 1;
      break;
    }
  }
  return RawSpan{*from, last};
}

namespace {

// Tab indices for kinds that have an analysis; kThird is "Basic" or "Disassembly". Other kinds
// have no analysis tabs, so there index 1 is "Raw".
enum ViewTab { kBinary = 0, kAnalysis = 1, kThird = 2, kHiRaw = 3 };

void DumpRaw(TapeFile& file, ListContext& context) {
  HexDump(false, file.raw.data(), file.rawLength(), 0, context);
}

// High-speed files show their de-framed bytes under a "<header>" line.
void DumpBinary(TapeFile& file, ListContext& context) {
  if (file.speed == TapeSpeed::HI) {
    context.MarkLine(file.raw.data());  // the leader and sync byte
    context.list.AddLine("<header>");
    HexDump(false, file.framed.data(), file.framedLength(), 0, context);
  } else {
    DumpRaw(file, context);
  }
}

}  // namespace

std::string UncertainBytesLine(const TapeFile& file) {
  const auto n = static_cast<unsigned>(file.uncertain.size());
  // The list must not be empty, as front() needs an element; ShowFileContent tests this before
  // calling.
  const UncertainByte& first = file.uncertain.front();
  // The sample in decimal, as the focus box takes it, and as time.
  std::string at = std::to_string(first.pos);
  if (file.sampleRate) at += ", " + SampleTime(first.pos, file.sampleRate);
  return Format("%u uncertain byte%s, the first at %04Xh in the raw bytes (sample %s)%s", n,
                n == 1 ? "" : "s", static_cast<unsigned>(first.offset), at.c_str(),
                file.repairProven ? ", all proven by the checks" : "");
}

std::string BitRateLine(const TapeFile& file) {
  return Format("Bit rate %u baud, from the cells read", static_cast<unsigned>(file.baud));
}

// Runs the whole analysis, so like showing the tab it can clear the file's ok flag.
std::vector<RawSpan> FileFaults(TapeFile& file) {
  if (DefaultViewTab(&file) != kAnalysis) return {};
  VectorListSink sink;
  ListContext context{sink, 1, 0};
  ShowFileContent(&file, kAnalysis, context);
  return sink.offsets.Faults();
}

std::vector<std::string> ViewTabCaptions(const TapeFile* file) {
  if (!file) return {"---"};
  std::vector<std::string> tabs{"Binary"};
  switch (file->contentType) {
    case TapeContent::Basic: tabs.insert(tabs.end(), {"Analysis", "Basic"}); break;
    case TapeContent::System:
    case TapeContent::Level1Dump:
      tabs.insert(tabs.end(), {"Analysis", "Disassembly"});
      // Returns before "Raw" can be added, in step with ShowFileContent, which has no producer for
      // index 3 of this kind.
      if (file->contentType == TapeContent::Level1Dump) return tabs;
      break;
    default: break;
  }
  // Being last, "Raw" gets index 3 behind two analysis tabs and index 1 behind "Binary" alone.
  if (file->speed == TapeSpeed::HI) tabs.emplace_back("Raw");
  return tabs;
}

int DefaultViewTab(const TapeFile* file) { return file && HasAnalysis(*file) ? kAnalysis : kBinary; }

FileStatusTexts StatusTexts(const TapeFile* file) {
  if (!file) return {};
  FileStatusTexts texts;
  texts.ok = file->ok ? "OK" : "Bad";
  texts.speed = SpeedLabel(file->speed);
  texts.content = ContentLabel(file->contentType);
  return texts;
}

void ShowFileContent(TapeFile* file, int tab, ListContext& context) {
  if (!file) {
    context.list.AddLine("<no data>");
    return;
  }
  // Must precede the producers, since MarkLine and RawSpanOf give up at once without a file.
  context.file = file;
  // The Level II lister only ever widens this, so a value left from an earlier file would make the
  // extent too wide.
  context.listWidthChars = 0;
  const bool level1 = file->speed == TapeSpeed::L1;
  switch (file->contentType) {
    case TapeContent::Basic:
      switch (tab) {
        case kBinary: DumpBinary(*file, context); break;
        case kAnalysis:
        case kThird: {
          const bool analysis = tab == kAnalysis;
          if (level1) ListLevel1Basic(analysis, *file, context);
          else ListLevel2Basic(analysis, *file, context);
          break;
        }
        case kHiRaw: DumpRaw(*file, context); break;
        default: break;
      }
      break;
    case TapeContent::System:
      switch (tab) {
        case kBinary: DumpBinary(*file, context); break;
        case kAnalysis:
          if (level1) AnalyseLevel1Code(*file, context);
          else AnalyseSystemTape(*file, context);
          break;
        case kThird: ListDisassembly(*file, context); break;
        case kHiRaw: DumpRaw(*file, context); break;
        default: break;
      }
      break;
    case TapeContent::Level1Dump:
      switch (tab) {
        case kBinary: DumpRaw(*file, context); break;
        case kAnalysis: AnalyseLevel1Dump(*file, context); break;
        case kThird: ListDisassembly(*file, context); break;
        default: break;
      }
      break;
    default:
      switch (tab) {
        case kBinary: DumpBinary(*file, context); break;
        // Index 1 is the "Raw" tab here, although it has the same value as kAnalysis.
        case 1: DumpRaw(*file, context); break;
        default: break;
      }
      break;
  }
  // The tab index alone is not enough: for a kind without an analysis the same index shows the raw
  // dump, which must not get the closing lines.
  const bool analysed = tab == kAnalysis && HasAnalysis(*file);
  // A rescued Level I/II file's analysis says the rate its cells ran at,
  // which need not be the format's own.
  if (analysed && file->baud) context.list.AddLine(BitRateLine(*file));
  // A rescued file's analysis ends by saying which bytes were read in doubt.
  if (analysed && !file->uncertain.empty()) {
    // A double click on it leads to the first of them.
    context.list.MarkRawOffset(file->uncertain.front().offset);
    context.list.AddLine(UncertainBytesLine(*file));
  }
  // A file the rescue decoder read can be judged by rules of its own; the
  // analysis says so where it ends.
  if (analysed && file->decoder == DecoderKind::Rescue) context.list.AddLine(kRescueDecoderLine);
}

}  // namespace bitloom
