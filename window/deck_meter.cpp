/*
 * Builds the meter's picture in memory as a bottom-up packed DIB: a header, a 16-entry palette,
 * then 4-bit pixels that index it. MeterFraction turns a level into the fraction MeterImage
 * expects, while progress callers pass theirs directly.
 */
#include "window/deck_meter.h"

#include <algorithm>
#include <cmath>

#include "ui/image.h"

namespace bitloom {
namespace {

// Writes the low byte first whatever the host's byte order, as the DIB header requires.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// B G R 0: the background, then the bar's colours.
constexpr std::uint8_t kPalette[5][4] = {{0x30, 0x30, 0x30, 0},
                                         {0x40, 0xC0, 0x20, 0},
                                         {0x20, 0xD0, 0xE0, 0},
                                         {0x30, 0x30, 0xE0, 0},
                                         {0xD0, 0x80, 0x30, 0}};

}  // namespace

std::vector<std::uint8_t> MeterImage(double fraction, MeterColour colour) {
  // Rows are padded to 32 bits: 240 pixels take 960 bits, so 120 bytes.
  constexpr std::size_t stride = ((kMeterWidth * 4 + 31) / 32) * 4;
  constexpr std::size_t paletteBytes = 16 * 4;
  std::vector<std::uint8_t> dib(ui::kDibHeaderSize + paletteBytes + stride * kMeterHeight, 0);
  std::uint8_t* h = dib.data();
  Put32(h, ui::kDibHeaderSize);
  Put32(h + 4, kMeterWidth);
  Put32(h + 8, kMeterHeight);
  h[12] = 1;  // planes
  h[14] = 4;  // bits a pixel
  Put32(h + 20, static_cast<std::uint32_t>(stride * kMeterHeight));
  // All 16 palette entries are declared though five are set; the rest stay zero.
  Put32(h + 32, 16);
  for (std::size_t i = 0; i < 5; ++i)
    std::copy(kPalette[i], kPalette[i] + 4,
              dib.begin() + static_cast<std::ptrdiff_t>(ui::kDibHeaderSize + 4 * i));
  const int filled = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kMeterWidth));
  std::uint8_t* bits = dib.data() + ui::kDibHeaderSize + paletteBytes;
  // The first and last rows keep the background, as a border.
  for (int y = 1; y + 1 < kMeterHeight; ++y) {
    for (int x = 0; x < filled; ++x) {
      std::uint8_t& b = bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 2)];
      const auto c = static_cast<std::uint8_t>(colour);
      // Two pixels share a byte, the even one in the high four bits, so the other half is kept.
      b = static_cast<std::uint8_t>(x % 2 ? (b & 0xF0) | c : (b & 0x0F) | (c << 4));
    }
  }
  return dib;
}

// A peak of -30 dB gives 0.5.
double MeterFraction(double peakDb) { return std::clamp((peakDb + 60.0) / 60.0, 0.0, 1.0); }

}  // namespace bitloom
