#pragma once
// The strip's canvas: a 450 x 80 device-independent bitmap, 4 bits per pixel,
// 16-colour palette, rows bottom-up (row 0 is the bottom line). Two pixels
// share a byte, the even one in the high nibble; each row is padded to whole
// 32-bit words, as the bitmap format demands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/rgb.h"
#include "base/user_message.h"

namespace bitloom {

inline constexpr int kWaveWidth = 450;
inline constexpr int kWaveHeight = 80;
inline constexpr std::size_t kWaveStride = ((kWaveWidth * 4 + 31) / 32) * 4;  // 228 bytes

// Palette indices the strip draws with.
enum WaveColour : std::uint8_t {
  kWaveBackground = 4,    // navy
  kWaveRawDim = 3,        // olive: samples outside the selected file
  kWaveRawBright = 11,    // yellow: samples inside it
  kWaveDeltaDim = 6,      // teal
  kWaveDeltaBright = 14,  // cyan
  kWaveZeroLine = 15,     // white: zero line and millisecond ticks
  kWaveMarker = 9,        // red: focus marker
  kWaveUncertain = 13,    // magenta: under bytes the rescue decoder read in doubt
};

// In palette order: black, dark red, dark green, olive, navy, purple, teal,
// silver, grey, red, green, yellow, blue, magenta, cyan, white.
inline constexpr std::array<Rgb, 16> kWavePalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

class WaveCanvas {
 public:
  WaveCanvas() { Fill(kWaveBackground); }

  void Fill(std::uint8_t colour);
  // Unchecked: x < kWaveWidth, y < kWaveHeight, colour < 16.
  void Set(int x, int y, std::uint8_t colour) {
    std::uint8_t& byte = bits_[static_cast<std::size_t>(y) * kWaveStride + static_cast<std::size_t>(x) / 2];
    byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | colour)
                   : static_cast<std::uint8_t>((byte & 0x0F) | (colour << 4));
  }
  std::uint8_t Pixel(int x, int y) const {
    const std::uint8_t byte =
        bits_[static_cast<std::size_t>(y) * kWaveStride + static_cast<std::size_t>(x) / 2];
    return (x & 1) ? byte & 0x0F : byte >> 4;
  }

  // The pixel array as the bitmap stores it, bottom row first.
  std::span<const std::uint8_t> bits() const { return bits_; }
  // Top row first, three bytes per pixel: for front ends that show RGB images.
  std::vector<std::uint8_t> ToRgbTopDown() const;

 private:
  std::array<std::uint8_t, kWaveStride * kWaveHeight> bits_{};
};

// The two drawing primitives. Coordinates arrive as unsigned 16-bit values
// and the colour as an unsigned 8-bit one, so a negative coordinate shows up
// as a large one. A plot outside the canvas draws nothing and adds a
// "Bad plot" report to messages; the return value says whether it drew.
bool PlotPixel(WaveCanvas& canvas, std::uint16_t x, std::uint16_t y, std::uint8_t colour,
               std::vector<UserMessage>& messages);
bool PlotColumn(WaveCanvas& canvas, std::uint16_t x, std::uint16_t y0, std::uint16_t y1, std::uint8_t colour,
                std::vector<UserMessage>& messages);

}  // namespace bitloom
