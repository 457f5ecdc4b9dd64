#pragma once
// What a decoder found out about one file, for the record the demodulator
// appends.

#include <cstdint>

#include "decode/tape_file.h"

namespace bitloom {

struct DecodedFields {
  TapeSpeed speed = TapeSpeed::L2;
  std::uint8_t polarity = 0;
  std::int16_t hiLevel = 0;
  std::uint32_t headerPos = 0;
  std::uint32_t dataPos = 0;
  std::uint32_t endPos = 0;
  std::uint8_t partialLastByte = 0;
  std::uint32_t problemPos = 0;
};

// What a decoder's Step reports.
enum class DecodeEvent : std::uint8_t { None, GiveUp, Ended };

}  // namespace bitloom
