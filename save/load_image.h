#pragma once
// What a decoded tape puts into memory, read without a list: the bytes after
// the sync byte, a Level II program as it stands in memory, and the load
// blocks and entry point of a SYSTEM tape, a Level I machine-code tape or a
// Level I memory dump. The exporters build on these; the readers follow the
// analysers' rules, so both see the same tape.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

// The bytes after the leader and sync byte: framed for HI files; for L1 and
// L2 the bytes after the first non-zero byte that follows the 00h leader
// (the whole buffer when it starts with no leader, as the analysers take it).
std::span<const std::uint8_t> BytesAfterSync(const TapeFile& file);

// A Level II BASIC program (L2 or HI) from its first line's next pointer
// through the 0000h end marker. When the lines cannot be walked to the end
// marker, everything after the name byte. Empty for any other file.
std::span<const std::uint8_t> Level2ProgramBytes(const TapeFile& file);
// A Level I BASIC program: the bytes after the two address fields up to, not
// including, the checksum byte. Empty for any other file.
std::span<const std::uint8_t> Level1ProgramBytes(const TapeFile& file);

struct LoadBlock {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> data;  // never crosses FFFFh
};

struct LoadImage {
  std::vector<LoadBlock> blocks;  // in tape order
  std::optional<std::uint16_t> entry;
};

// SYSTEM tapes (L2 or HI): every block whose count and address are on the
// tape, with the data bytes it holds (a block cut short keeps what is there),
// and the transfer record's address. Level I machine code: the block loaded
// at 41FEh, whose first two bytes are the entry point. Level I dumps: memory
// from 4200h up to FFFFh, then from 0000h. nullopt for any other file, or
// when the tape ends before its first block.
std::optional<LoadImage> ReadLoadImage(const TapeFile& file);

// The loaded memory from the lowest to the highest loaded address; bytes no
// block loads are 00h. Blocks later on the tape overwrite earlier ones.
std::vector<std::uint8_t> MemoryImage(const LoadImage& image, std::uint16_t* lowest = nullptr);

// The name a tape carries: a Level II program's name byte, a SYSTEM tape's
// name, without surrounding blanks; empty when it has none.
std::string TapeOwnName(const TapeFile& file);

// What the tape itself says it holds, shown beside the file's name: its own
// name, a SYSTEM tape's entry point, a BASIC program's number of lines.
struct TapeSummary {
  std::string tapeName;                // empty when the tape carries none
  std::optional<std::uint16_t> entry;  // SYSTEM tapes (and Level I code) with a transfer address
  std::optional<std::uint32_t> lines;  // BASIC programs
};
TapeSummary SummariseTape(const TapeFile& file);
// "'NAME' entry 4A00h", "'P' 12 lines"; empty when the summary holds nothing.
std::string TapeSummaryText(const TapeSummary& summary);

}  // namespace bitloom
