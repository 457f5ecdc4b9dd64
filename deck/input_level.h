#pragma once
// The record panel's level meter: the peak of the last blocks, whether the
// input clipped, and whether it is too low for a good take.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bitloom {

// A frame this close to full scale has most likely been cut off.
inline constexpr std::int32_t kClipLevel = 32700;
// Below this peak (about -30 dB) hiss and hum weigh too much against the
// signal: the user is asked to turn the level up.
inline constexpr std::int32_t kLowLevel = 1036;

struct InputLevel {
  std::int32_t peak = 0;      // 0..32768 over the frames measured
  std::uint32_t clipped = 0;  // frames at or beyond kClipLevel

  void Measure(const std::int16_t* frames, std::size_t count);
  // Peak in dB below full scale, -90 for silence.
  double PeakDb() const;
  // The hint for the user: "" when the level is fine.
  std::string Hint() const;
};

}  // namespace bitloom
