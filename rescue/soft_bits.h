#pragma once
// What the rescue decoders hand on: every bit read after a sync byte with how
// sure the reading is and where it lies, and the facts of its leader.

#include <cstdint>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

struct SoftBit {
  std::uint8_t value = 0;
  // 0: sure; 1: the reading was close to the threshold; 2: no signal (a
  // dropout), the value is a guess.
  std::uint8_t doubt = 0;
  // Sample index + 1 where the bit began (L1/L2: its clock pulse), or at
  // high speed where its cycle ended.
  std::uint32_t pos = 0;
};

// One stretch of tape from a leader to where the signal stopped.
struct SoftTrack {
  TapeSpeed speed = TapeSpeed::L2;
  std::uint8_t polarity = 0;
  std::int16_t hiLevel = 0;
  std::uint32_t headerPos = 0;   // first leader pulse or cycle
  std::uint32_t leaderBits = 0;  // L1/L2: leader cells followed, as the record's zero count needs
  std::uint32_t dataPos = 0;     // where the first bit after the sync begins (HI: after it)
  std::uint32_t endPos = 0;      // position after the last bit
  std::uint32_t syncEnd = 0;     // HI: where the sync byte's last cycle ended
  std::uint32_t syncStart = 0;   // HI: where its first cycle began
  std::uint32_t leaderByte = 0;  // HI: the length of the leader byte before it
  std::uint32_t cell = 0;        // L1/L2: bit cell in samples, at the end
  std::uint32_t rate = 0;        // samples a second of the signal read
  std::vector<SoftBit> bits;     // after the sync byte
};

}  // namespace bitloom
