/*
 * Pins down the memory layout of the waveform canvas and the bounds checks of the two plotting
 * calls. Pixels are four-bit colours with y counted from the bottom row, while the RGB export
 * starts with the top row. A plot outside the canvas or the palette adds one message to the
 * caller's list and leaves the pixels alone; a good one draws and adds none.
 */
#include "view/wave_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace bitloom {
namespace {

TEST(WaveCanvas, StoresTwoPixelsPerByteInPaddedBottomUpRows) {
  // 450 pixels at two to a byte take 225 bytes, rounded up to a multiple of four.
  EXPECT_EQ(kWaveStride, 228u);
  WaveCanvas c;
  // This is a view of the canvas's own memory, so the Set calls below show through it without
  // another call.
  const auto bits = c.bits();
  ASSERT_EQ(bits.size(), 228u * 80u);
  EXPECT_EQ(bits[0], 0x44);    // background navy in both nibbles
  EXPECT_EQ(bits[224], 0x44);  // pixels 448 and 449
  EXPECT_EQ(bits[225], 0x00);  // padding to the 32-bit word
  EXPECT_EQ(bits[227], 0x00);

  c.Set(0, 0, 9);
  c.Set(1, 0, 14);
  c.Set(449, 79, 15);
  c.Set(2, 1, 11);
  // An even x goes to the high nibble, an odd x to the low one, and each Set keeps the other
  // nibble: 9 then 14 gives 0x9E.
  EXPECT_EQ(bits[0], 0x9E);
  EXPECT_EQ(bits[79 * 228 + 224], 0x4F);  // odd x: low nibble of the top row
  EXPECT_EQ(bits[228 + 1], 0xB4);         // row 1 starts one stride in
  EXPECT_EQ(c.Pixel(1, 0), 14);
  EXPECT_EQ(c.Pixel(449, 79), 15);
}

TEST(WaveCanvas, RgbImageIsTopRowFirstInPaletteColours) {
  WaveCanvas c;
  c.Set(0, 79, 11);  // top-left
  c.Set(449, 0, 9);  // bottom-right
  const auto rgb = c.ToRgbTopDown();
  ASSERT_EQ(rgb.size(), 450u * 80u * 3u);
  EXPECT_EQ((std::vector<std::uint8_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<std::uint8_t>{255, 255, 0}));
  EXPECT_EQ((std::vector<std::uint8_t>{rgb[3], rgb[4], rgb[5]}), (std::vector<std::uint8_t>{0, 0, 128}));
  const std::size_t last = rgb.size() - 3;
  EXPECT_EQ((std::vector<std::uint8_t>{rgb[last], rgb[last + 1], rgb[last + 2]}),
            (std::vector<std::uint8_t>{255, 0, 0}));
}

struct BadPlot {
  bool column;
  // For a single pixel y0 is the row and y1 is not used.
  std::uint16_t x, y0, y1;
  std::uint8_t colour;
  const char* text;
};

TEST(Plot, OutsideTheCanvasReportsAndDrawsNothing) {
  const BadPlot cases[] = {
      {false, 450, 0, 0, 1, "Bad plot x=450 y=0 c=1"},
      {false, 0, 80, 0, 1, "Bad plot x=0 y=80 c=1"},
      {false, 0, 0, 0, 16, "Bad plot x=0 y=0 c=16"},
      {false, static_cast<std::uint16_t>(-1), 5, 0, 9, "Bad plot x=65535 y=5 c=9"},
      {true, 450, 0, 3, 9, "Bad plot x=450 y0=0 y1=3 c=9"},
      {true, 3, 5, 4, 9, "Bad plot x=3 y0=5 y1=4 c=9"},
      {true, 3, 77, 80, 9, "Bad plot x=3 y0=77 y1=80 c=9"},
      {true, 3, 0, 1, 200, "Bad plot x=3 y0=0 y1=1 c=200"},
  };
  for (const auto& c : cases) {
    WaveCanvas canvas;
    // A rejected column such as 77..80 starts on valid rows, so the whole buffer is compared to
    // show that nothing was drawn before the check.
    const WaveCanvas before = canvas;
    std::vector<UserMessage> messages;
    const bool drew = c.column ? PlotColumn(canvas, c.x, c.y0, c.y1, c.colour, messages)
                               : PlotPixel(canvas, c.x, c.y0, c.colour, messages);
    EXPECT_FALSE(drew) << c.text;
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(messages[0].title, "Bitloom HOW?");
    EXPECT_EQ(messages[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(std::memcmp(canvas.bits().data(), before.bits().data(), canvas.bits().size()) == 0) << c.text;
  }
}

TEST(Plot, InsideTheCanvasDrawsInclusiveRows) {
  WaveCanvas canvas;
  std::vector<UserMessage> messages;
  EXPECT_TRUE(PlotColumn(canvas, 449, 77, 79, 9, messages));
  EXPECT_TRUE(PlotColumn(canvas, 10, 5, 5, 3, messages));
  EXPECT_TRUE(PlotPixel(canvas, 0, 79, 15, messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(canvas.Pixel(449, 76), kWaveBackground);
  for (int y = 77; y <= 79; ++y) EXPECT_EQ(canvas.Pixel(449, y), 9);
  EXPECT_EQ(canvas.Pixel(10, 4), kWaveBackground);
  EXPECT_EQ(canvas.Pixel(10, 5), 3);
  EXPECT_EQ(canvas.Pixel(10, 6), kWaveBackground);
  EXPECT_EQ(canvas.Pixel(0, 79), 15);
}

}  // namespace
}  // namespace bitloom
