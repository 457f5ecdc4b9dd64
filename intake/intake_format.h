#pragma once
// The tape-format facts the readers build tapes with beyond those every
// tape shares (decode/tape_format.h).

#include <cstddef>
#include <cstdint>
#include <span>

namespace bitloom {

// Until the tape format's facts have their one home in decode/tape_format.h:
// Level II BASIC's program start, a SYSTEM tape's name length and record
// markers.
inline constexpr std::uint16_t kLevel2BasicStart = 0x42E9;
inline constexpr std::uint32_t kSystemNameLength = 6;
inline constexpr std::uint8_t kBlockMarker = 0x3C;
inline constexpr std::uint8_t kTransferMarker = 0x78;

// A SYSTEM tape's load block holds at most this many bytes (a count of 00h).
inline constexpr std::size_t kSystemMaxBlock = 256;

// A Level I program line ends with a carriage return.
inline constexpr std::uint8_t kLevel1LineEnd = 0x0D;

// A tokenised disk BASIC file: this byte, then the program as in memory.
inline constexpr std::uint8_t kTokenisedBasicMarker = 0xFF;

// A text a PC editor saved may start with the UTF-8 byte order mark.
inline std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> text) {
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) return text.subspan(3);
  return text;
}

}  // namespace bitloom
