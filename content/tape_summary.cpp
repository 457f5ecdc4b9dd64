#include "content/tape_summary.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "content/file_content.h"

namespace bitloom {
namespace {

// The lines of a Level II program, by its chain of next pointers up to the
// end marker or the first pointer that leads nowhere.
std::uint32_t Level2LineCount(std::span<const std::uint8_t> d) {
  std::uint32_t lines = 0;
  std::size_t at = 0;
  while (at + 4 <= d.size()) {
    const std::uint32_t next = d[at] | (static_cast<std::uint32_t>(d[at + 1]) << 8);
    if (next == 0) break;
    ++lines;
    std::size_t end = at + 4;
    while (end < d.size() && d[end] != 0x00) ++end;
    at = end + 1;
  }
  return lines;
}

// A Level I line ends at its carriage return; the last may lack one.
std::uint32_t Level1LineCount(std::span<const std::uint8_t> d) {
  if (d.empty()) return 0;
  const auto returns = static_cast<std::uint32_t>(std::count(d.begin(), d.end(), std::uint8_t{0x0D}));
  return d.back() == 0x0D ? returns : returns + 1;
}

}  // namespace

TapeSummary SummariseTape(const TapeFile& file) {
  const FileContent content = ReadContent(file);
  TapeSummary summary;
  summary.tapeName = content.name;
  if (content.kind == ContentKind::Level2Basic) {
    summary.lines = Level2LineCount(content.program);
  } else if (content.kind == ContentKind::Level1Basic) {
    summary.lines = Level1LineCount(content.program);
  } else if (file.contentType == TapeContent::System) {
    summary.entry = content.entry;
  }
  return summary;
}

std::string TapeSummaryText(const TapeSummary& summary) {
  std::string text;
  if (!summary.tapeName.empty()) text = "'" + summary.tapeName + "'";
  auto piece = [&text](const std::string& more) { text += (text.empty() ? "" : " ") + more; };
  if (summary.entry) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04Xh", static_cast<unsigned>(*summary.entry));
    piece(std::string("entry ") + hex);
  }
  if (summary.lines) piece(std::to_string(*summary.lines) + (*summary.lines == 1 ? " line" : " lines"));
  return text;
}

}  // namespace bitloom
