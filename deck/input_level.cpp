/*
 * Folds blocks of samples into a running peak and clip count, from which the decibel reading and
 * the hint are worked out on demand.
 */
#include "deck/input_level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bitloom {

void InputLevel::Measure(const std::int16_t* frames, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Widened first, so that -32768 gives 32768, which 16 bits cannot hold.
    const std::int32_t a = std::abs(static_cast<std::int32_t>(frames[i]));
    if (a > peak) peak = a;
    if (a >= kClipLevel) ++clipped;
  }
}

double InputLevel::PeakDb() const {
  return peak > 0 ? std::max(-90.0, 20.0 * std::log10(peak / 32768.0)) : -90.0;
}

std::string InputLevel::Hint() const {
  if (clipped > 0) return "Clipping! Turn the level down";
  if (peak < kLowLevel) return "Level low: turn it up";
  return "";
}

}  // namespace bitloom
