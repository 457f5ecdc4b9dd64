#pragma once
// Byte builders for the tape formats the analysers read: Level II BASIC
// programs, SYSTEM tapes and Level I tapes, and a TapeFile made from them.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom::test {

using Bytes = std::vector<std::uint8_t>;

// Text with BASIC tokens: the string's bytes as they are (write tokens as
// "\x80" and so on).
Bytes Text(std::string_view text);

struct BasicLine {
  std::uint16_t number;
  Bytes text;  // without the terminating 00h
};

// Lines as Level II keeps them in memory from `start`, each with its next
// pointer, then the 0000h end marker.
Bytes Level2Program(std::uint16_t start, std::span<const BasicLine> lines);
inline Bytes Level2Program(std::uint16_t start, std::initializer_list<BasicLine> lines) {
  return Level2Program(start, std::span<const BasicLine>(lines.begin(), lines.size()));
}
// The tape image: `leaderZeros` 00h and A5h (none for a HI image), D3h D3h D3h,
// the name byte, the program.
Bytes Level2BasicTape(char name, std::span<const std::uint8_t> program, std::size_t leaderZeros = 256);

struct SystemBlock {
  std::uint16_t address;
  Bytes data;  // 1 to 256 bytes
};
// One 3Ch load block with its checksum (count 00h for 256 bytes).
Bytes SystemBlockBytes(const SystemBlock& block);
// 55h, the name, the blocks, 78h and the transfer address; led by
// `leaderZeros` 00h and A5h when leaderZeros is not 0.
Bytes SystemTape(std::string_view name, std::initializer_list<SystemBlock> blocks, std::uint16_t transfer,
                 std::size_t leaderZeros = 256);

// Two's complement of the 8-bit sum: the checksum Level I writes.
std::uint8_t Level1Checksum(std::span<const std::uint8_t> bytes);
// 00h leader, A5h, start and end address high byte first, the payload and its
// checksum.
Bytes Level1Tape(std::uint16_t start, std::uint16_t end, std::span<const std::uint8_t> payload,
                 std::size_t leaderZeros = 256);
// Level I BASIC lines: number low byte first, the text, 0Dh.
Bytes Level1Lines(std::initializer_list<BasicLine> lines);

// Fills a record as the decoder would: raw (and framed for HI).
void FillTapeFile(TapeFile& file, TapeSpeed speed, TapeContent content, std::span<const std::uint8_t> raw,
                  std::span<const std::uint8_t> framed = {});

}  // namespace bitloom::test
