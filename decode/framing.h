#pragma once
// After demodulation: removes the framing bits of high-speed files (after
// repairing two known misalignments at the start of the data) and decides each
// file's content type and first verdict.

#include <cstdint>
#include <span>
#include <vector>

#include "decode/tape_file.h"
#include "decode/tape_format.h"

namespace bitloom {

// The raw byte in which de-framed byte `index` of a high-speed file begins:
// each takes nine stream bits, its framing bit first.
inline constexpr std::uint32_t RawOffsetOfFramed(std::uint32_t index) {
  return static_cast<std::uint32_t>(kHiStreamStart + (9ull * index + 1) / 8);
}

// Fills `framed` for HI files and sets `contentType` and `ok`; returns the
// content type.
TapeContent FrameAndClassify(TapeFile& file);

// Repairs of the high-speed stream [first, end), in place. Each first checks
// the framing under the alignment it would produce (a 1 under the mask of the
// last byte is tolerated) and changes nothing, returning false, if it fails.
// ShiftInOneBit puts back a 1 bit lost from the first framed D3h (53h 69h B4h
// becomes 69h B4h DAh); DropTwoBits removes two bits that came before the first
// framing bit (5Ah 6Dh 36h 98h becomes 69h B4h DAh 6xh).
bool ShiftInOneBit(std::uint8_t* first, std::uint8_t* end);
bool DropTwoBits(std::uint8_t* first, std::uint8_t* end);

// The `raw` of a high-speed file as a tape carries `data`: the 256 bytes of
// 55h leader, the 7Fh sync byte, then each byte after a 0 framing bit, packed
// eight bits to a byte, the last one zero-filled.
std::vector<std::uint8_t> HighSpeedRaw(std::span<const std::uint8_t> data);

}  // namespace bitloom
