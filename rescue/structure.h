#pragma once
// What a file's own bytes say about themselves: where its structure ends, and
// which of its bytes its checks (SYSTEM block checksums, the Level I checksum,
// the Level II BASIC line chain) vouch for.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

enum class PayloadKind : std::uint8_t { Basic, System, Level1, Other };

// From the first payload bytes (after the sync byte; HI: de-framed).
PayloadKind KindOf(TapeSpeed speed, std::span<const std::uint8_t> payload);

// The payload length the structure itself gives (the end of the BASIC line
// chain, the SYSTEM end marker and its address, a Level I file's addresses
// and checksum), or nullopt when the structure does not reach an end.
std::optional<std::size_t> StructuralLength(TapeSpeed speed, std::span<const std::uint8_t> payload);

// A stretch of the payload one check covers, and whether it holds.
struct CheckedSpan {
  std::size_t first = 0, end = 0;
  bool holds = false;
};
// Every check of the payload. BASIC: each line's pointer, number and
// terminator bytes are vouched for when the chain holds up to that line (the
// text in between is not).
std::vector<CheckedSpan> Checks(TapeSpeed speed, std::span<const std::uint8_t> payload);

// The name copies of one file share (SYSTEM: the six name bytes; BASIC: the
// name byte; Level I: the addresses), with the kind; empty for other files.
std::vector<std::uint8_t> Identity(TapeSpeed speed, std::span<const std::uint8_t> payload);

}  // namespace bitloom
