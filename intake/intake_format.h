#pragma once
// The tape-format facts the readers build tapes with, beyond the sync and
// header bytes every tape starts with.

#include <cstddef>
#include <cstdint>

namespace bitloom {

// The 00h bytes of leader the ROMs write before the sync byte.
inline constexpr std::size_t kLevel1LeaderBytes = 128;
inline constexpr std::size_t kLevel2LeaderBytes = 256;

// A SYSTEM tape: 55h, a name of six characters, load blocks (3Ch, a count
// with 00h for 256, the address low byte first, the data, a checksum of the
// address bytes and the data), then 78h and the entry address.
inline constexpr std::size_t kSystemNameLength = 6;
inline constexpr std::uint8_t kSystemBlockMarker = 0x3C;
inline constexpr std::uint8_t kSystemEntryMarker = 0x78;
inline constexpr std::size_t kSystemMaxBlock = 256;

// A Level I program line ends with a carriage return.
inline constexpr std::uint8_t kLevel1LineEnd = 0x0D;

// A tokenised disk BASIC file: this byte, then the program as in memory.
inline constexpr std::uint8_t kTokenisedBasicMarker = 0xFF;

}  // namespace bitloom
