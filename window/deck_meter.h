#pragma once
// The bar the deck's panels draw their level and progress with: a packed
// 4-bit DIB, filled from the left to a fraction of its width.

#include <cstdint>
#include <vector>

namespace bitloom {

enum class MeterColour : std::uint8_t { Green = 1, Yellow = 2, Red = 3, Blue = 4 };

inline constexpr int kMeterWidth = 240;
inline constexpr int kMeterHeight = 12;

std::vector<std::uint8_t> MeterImage(double fraction, MeterColour colour);

// The level meter's fill for a peak in dB: -60 dB empty, 0 dB full.
double MeterFraction(double peakDb);

}  // namespace bitloom
