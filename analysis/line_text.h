#pragma once
// Small helpers the producers share for building list lines and closing an
// analysis.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "analysis/list_sink.h"
#include "base/formatted.h"
#include "decode/tape_file.h"

namespace bitloom {

// A piece of a list line is formatted in this many characters.
inline constexpr std::size_t kLinePiece = 128;

// Appends printf-style text at the end of line.
BITLOOM_PRINTF(2, 3) inline void Appendf(std::string& line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormattedV(line, kLinePiece, format, args);
  va_end(args);
}

BITLOOM_PRINTF(1, 2) inline std::string Format(const char* format, ...) {
  std::string piece;
  va_list args;
  va_start(args, format);
  AppendFormattedV(piece, kLinePiece, format, args);
  va_end(args);
  return piece;
}

// Verdict of the analysers: any fault makes "bad" (and clears ok), otherwise
// any doubt makes "suspicious".
inline void AddVerdict(bool bad, bool suspicious, TapeFile& file, ListSink& list) {
  if (bad) {
    list.MarkFault(std::nullopt);
    list.AddLine("bad");
    file.ok = 0;
  } else if (suspicious) {
    list.AddLine("suspicious");
  } else {
    list.AddLine("all ok");
  }
}

}  // namespace bitloom
