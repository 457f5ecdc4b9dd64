/*
 * Fills, exports and plots into a packed 4-bit canvas. The two plot functions check their
 * arguments once and then write through the unchecked Set, so they stand between computed
 * coordinates and the pixel array. A refused plot leaves the canvas as it was and queues an error
 * message in the caller's list.
 */
#include "view/wave_canvas.h"

#include <cstdio>

namespace bitloom {
namespace {

void Report(std::vector<UserMessage>& messages, const char* text) {
  // MessageIcon::Stop is the error icon.
  messages.push_back(UserMessage{text, kTitleHow, MessageIcon::Stop});
}

}  // namespace

void WaveCanvas::Fill(std::uint8_t colour) {
  // Both nibbles get the same colour, so 4 becomes 0x44; bits above the low four are dropped.
  const auto pair = static_cast<std::uint8_t>((colour << 4) | (colour & 0x0F));
  for (std::size_t row = 0; row < static_cast<std::size_t>(kWaveHeight); ++row) {
    std::uint8_t* line = bits_.data() + row * kWaveStride;
    // 450 pixels take 225 bytes, which leaves 3 padding bytes in the 228-byte row.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWaveWidth) / 2; ++i) line[i] = pair;
    // Padding bytes stay zero, as in the bitmap resource.
    for (std::size_t i = kWaveWidth / 2; i < kWaveStride; ++i) line[i] = 0;
  }
}

std::vector<std::uint8_t> WaveCanvas::ToRgbTopDown() const {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWaveWidth) * kWaveHeight * 3);
  std::size_t o = 0;
  // Row 0 is the bottom line, so counting down from 79 puts out the top row first.
  for (int y = kWaveHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWaveWidth; ++x) {
      const Rgb c = kWavePalette[Pixel(x, y)];
      rgb[o++] = c.r;
      rgb[o++] = c.g;
      rgb[o++] = c.b;
    }
  }
  return rgb;
}

bool PlotPixel(WaveCanvas& canvas, std::uint16_t x, std::uint16_t y, std::uint8_t colour,
               std::vector<UserMessage>& messages) {
  if (x < kWaveWidth && y < kWaveHeight && colour < 16) {
    canvas.Set(x, y, colour);
    return true;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Bad plot x=%d y=%d c=%d", x, y, colour);
  Report(messages, text);
  return false;
}

bool PlotColumn(WaveCanvas& canvas, std::uint16_t x, std::uint16_t y0, std::uint16_t y1, std::uint8_t colour,
                std::vector<UserMessage>& messages) {
  // A reversed pair of rows is refused, not swapped, while y0 == y1 plots a single pixel. A row of
  // -1 arrives as 65535 and fails here.
  if (x < kWaveWidth && y0 < kWaveHeight && y1 < kWaveHeight && y0 <= y1 && colour < 16) {
    for (int y = y0; y <= y1; ++y) canvas.Set(x, y, colour);
    return true;
  }
  char text[80];
  std::snprintf(text, sizeof text, "Bad plot x=%d y0=%d y1=%d c=%d", x, y0, y1, colour);
  Report(messages, text);
  return false;
}

}  // namespace bitloom
