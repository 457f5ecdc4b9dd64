#pragma once
// printf-style text appended to a string, cut where a fixed line buffer of
// `room` characters (its terminator included) would cut it. The one place the
// program formats with printf; callers give their own `...` entry points.

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#if defined(__GNUC__)
#define BITLOOM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define BITLOOM_PRINTF(fmt, args)
#endif

namespace bitloom {

// The longest buffer a caller may ask for.
inline constexpr std::size_t kMostFormatRoom = 512;

BITLOOM_PRINTF(3, 0)
inline void AppendFormattedV(std::string& out, std::size_t room, const char* format, std::va_list args) {
  char piece[kMostFormatRoom];
  if (room > sizeof piece) room = sizeof piece;
  const int written = std::vsnprintf(piece, room, format, args);
  if (written > 0) out.append(piece, std::min(static_cast<std::size_t>(written), room - 1));
}

}  // namespace bitloom
