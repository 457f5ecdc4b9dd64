#pragma once
// What the tape itself says it holds, shown beside the file's name: its own
// name, a SYSTEM tape's entry point, a BASIC program's number of lines.

#include <cstdint>
#include <optional>
#include <string>

#include "decode/tape_file.h"

namespace bitloom {

struct TapeSummary {
  std::string tapeName;                // empty when the tape carries none
  std::optional<std::uint16_t> entry;  // SYSTEM tapes (and Level I code) with a transfer address
  std::optional<std::uint32_t> lines;  // BASIC programs
};
TapeSummary SummariseTape(const TapeFile& file);
// "'NAME' entry 4A00h", "'P' 12 lines"; empty when the summary holds nothing.
std::string TapeSummaryText(const TapeSummary& summary);

}  // namespace bitloom
