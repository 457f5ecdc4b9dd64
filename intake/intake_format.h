#pragma once
// The tape-format facts the readers build tapes with beyond those every
// tape shares (decode/tape_format.h).

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/tape_format.h"

namespace bitloom {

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
