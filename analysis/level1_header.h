#pragma once
// The leader and sync byte every Level I tape starts with, shared by the three
// Level I analysers.

#include <cstdint>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"
#include "decode/tape_format.h"

namespace bitloom {

struct Level1Start {
  std::uint32_t sync = 0;   // position of the A5h, or the end when there is none
  bool strayBytes = false;  // something other than 00h came before the A5h
};

// Reads the 00h leader and looks for the sync byte, never past the end. With
// writeLines, adds the header line and shows stray bytes before the A5h.
inline Level1Start ReadLevel1Start(std::span<const std::uint8_t> bytes, bool writeLines,
                                   ListContext& context) {
  const std::uint8_t* d = bytes.data();
  const std::uint32_t end = ByteCount(bytes);
  std::uint32_t p = 0;
  context.MarkLine(d);
  if (end > 0 && d[0] == 0x00) {
    while (p < end && d[p] == 0x00) ++p;
    if (writeLines && p < end && d[p] == kPulseSync)
      context.list.AddLine(Format("Header level 1 %u times 00h then A5h", p));
  }
  Level1Start start;
  if (p < end && d[p] != kPulseSync) {
    start.strayBytes = true;
    std::uint32_t q = p + 1;
    while (q < end && d[q] != kPulseSync) ++q;
    if (writeLines) {
      context.list.AddLine("extra data in header before A5h ignored");
      HexDump(false, d + p, q - p, 0, context);
    }
    p = q;
  }
  start.sync = p;
  return start;
}

// Level I writes addresses high byte first.
inline std::uint32_t BigEndianWord(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 8) | at[1];
}

inline std::uint8_t Sum8(const std::uint8_t* from, std::uint32_t count) {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) sum += from[i];
  return static_cast<std::uint8_t>(sum);
}

}  // namespace bitloom
