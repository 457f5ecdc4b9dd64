#pragma once
// Small helpers the producers share for building list lines and closing an
// analysis.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

#if defined(__GNUC__)
#define BITLOOM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define BITLOOM_PRINTF(fmt, args)
#endif

// Appends printf-style text at the end of line.
BITLOOM_PRINTF(2, 3) inline void Appendf(std::string& line, const char* format, ...) {
  char piece[128];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (written > 0)
    line.append(piece, static_cast<std::size_t>(written) < sizeof piece ? static_cast<std::size_t>(written)
                                                                        : sizeof piece - 1);
}

BITLOOM_PRINTF(1, 2) inline std::string Format(const char* format, ...) {
  char piece[128];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (written <= 0) return {};
  return std::string(piece, static_cast<std::size_t>(written) < sizeof piece
                                ? static_cast<std::size_t>(written)
                                : sizeof piece - 1);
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
