#include "view/strip_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/tape_format.h"
#include "view/wave_render.h"

namespace bitloom {
namespace {

TEST(StripRuler, LabelsTheZoomsNaturalStepsInMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(RulerLabel(0), "0:00.000");
  EXPECT_EQ(RulerLabel(61234), "1:01.234");
  EXPECT_EQ(RulerLabel(3600000), "60:00.000");

  struct Case {
    const char* name;
    double first, perColumn;
    std::uint32_t rate;
    std::vector<std::string> labels;  // the first ones
    int firstColumn, spacing;         // pixels between two ticks
  };
  const Case cases[] = {
      // 1:1 at 22050 Hz: 22 pixels a millisecond leave no room; 2 ms do.
      {"1:1", 90478, 1, 22050, {"0:04.104", "0:04.106"}, 15, 44},
      // 100:1 at 44100 Hz, 441 pixels a second: a label every 100 ms.
      {"100:1", 44100, 100, 44100, {"0:01.000", "0:01.100"}, 0, 44},
      // "All" of half an hour: 4 s a column, a label every 5 minutes.
      {"All", 0, 1800.0 * 44100 / 450, 44100, {"0:00.000", "5:00.000"}, 0, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RulerTick> ticks = RulerTicks({c.first, c.perColumn}, c.rate);
    ASSERT_GE(ticks.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(ticks[i].label, c.labels[i]);
    EXPECT_EQ(ticks[0].column, c.firstColumn);
    EXPECT_NEAR(ticks[1].column - ticks[0].column, c.spacing, 1);
    EXPECT_LT(ticks.back().column, kWaveWidth);
  }
  EXPECT_TRUE(RulerTicks({0, 0}, 44100).empty());  // nothing loaded
}

TEST(StripRuler, IsDrawnAlongTheTopOnlyWhenAsked) {
  Recording rec;
  ASSERT_TRUE(MakeRecording(std::vector<std::int16_t>(44100, 0), 44100, true, rec));
  WaveRenderInput in;
  in.recording = &rec;
  in.zoomIndex = 0;
  in.zoomEntryCount = 2;
  const WaveImage plain = RenderWave(in);
  in.ruler = true;
  const WaveImage ruled = RenderWave(in);
  int changedTop = 0, changedElsewhere = 0;
  for (int y = 0; y < kWaveHeight; ++y) {
    for (int x = 0; x < kWaveWidth; ++x) {
      if (plain.canvas.Pixel(x, y) != ruled.canvas.Pixel(x, y)) ++(y >= 69 ? changedTop : changedElsewhere);
    }
  }
  EXPECT_GT(changedTop, 0);
  EXPECT_EQ(changedElsewhere, 0);
  // The first tick stands in column 0, white from the top edge down.
  for (int y = 76; y < kWaveHeight; ++y) EXPECT_EQ(ruled.canvas.Pixel(0, y), kWaveZeroLine) << y;
}

TEST(StripBytes, CellsFollowTheBitsOfEachSpeed) {
  const std::vector<std::uint8_t> raw = {0xA5, 0x80};
  const std::vector<std::uint32_t> pos = {1000, 1800};
  StripBytes level2;
  level2.speed = TapeSpeed::L2;
  level2.raw = raw;
  level2.bytePositions = pos;
  level2.endPos = 2600;
  const std::vector<BitCell> cells = BitCells(level2, 0, 2);
  ASSERT_EQ(cells.size(), 16u);
  const int bits[] = {1, 0, 1, 0, 0, 1, 0, 1};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(cells[k].value, bits[k]) << k;
    EXPECT_DOUBLE_EQ(cells[k].begin, 1000 + 100.0 * k);  // equal cells at Level I/II
    EXPECT_FALSE(cells[k].framing);
  }
  EXPECT_DOUBLE_EQ(cells[15].end, 2600);

  // High speed: a 0 is a cycle twice a 1's length; 80h is one short cycle and seven long.
  StripBytes hi = level2;
  hi.speed = TapeSpeed::HI;
  const std::vector<BitCell> hiCells = BitCells(hi, 1, 2);
  ASSERT_EQ(hiCells.size(), 8u);
  EXPECT_NEAR(hiCells[0].end - hiCells[0].begin, 800.0 / 15, 1e-9);
  EXPECT_NEAR(hiCells[1].end - hiCells[1].begin, 1600.0 / 15, 1e-9);

  // The framing bits: the stream's first bit, then every ninth.
  std::vector<std::uint8_t> stream(kHiStreamStart + 3, 0xFF);
  std::vector<std::uint32_t> at;
  for (std::size_t i = 0; i < stream.size(); ++i) at.push_back(static_cast<std::uint32_t>(100 * i));
  hi.raw = stream;
  hi.bytePositions = at;
  const std::vector<BitCell> framed = BitCells(hi, kHiStreamStart, kHiStreamStart + 3);
  std::vector<int> framing;
  for (std::size_t k = 0; k < framed.size(); ++k) {
    if (framed[k].framing) framing.push_back(static_cast<int>(k));
  }
  EXPECT_EQ(framing, (std::vector<int>{0, 9, 18}));
}

// Where a text lands on the canvas, in its colour.
bool Shows(const WaveCanvas& canvas, int x, int top, const std::string& text, std::uint8_t colour) {
  WaveCanvas expected;
  expected.Fill(0);
  DrawStripText(expected, x, top, text, 1);
  for (int y = 0; y < kWaveHeight; ++y) {
    for (int cx = 0; cx < kWaveWidth; ++cx) {
      if (expected.Pixel(cx, y) == 1 && canvas.Pixel(cx, y) != colour) return false;
    }
  }
  return true;
}

TEST(StripBytes, ValuesStandOverTheirBitsInTheColourOfTheirState) {
  // Three Level II bytes of 800 samples, 4 samples a column: 200 pixels a byte.
  const std::vector<std::uint8_t> raw = {0x55, 0xA5, 0x3C};
  const std::vector<std::uint32_t> pos = {0, 800, 1600};
  StripBytes bytes;
  bytes.speed = TapeSpeed::L2;
  bytes.raw = raw;
  bytes.bytePositions = pos;
  bytes.endPos = 2400;
  const StripView view{0, 4};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> uncertain;
    std::vector<RawSpan> failed;
    std::uint8_t colour;  // of A5h
  };
  const Case cases[] = {
      {"plain", {}, {}, 15},
      {"uncertain", {1}, {}, 13},
      {"in a failed block", {1}, {{1, 2}}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bytes.uncertain = c.uncertain;
    bytes.failed = c.failed;
    WaveCanvas canvas;
    DrawStripBytes(canvas, bytes, view);
    // A5h centred over samples 800 to 1600, columns 200 to 400.
    EXPECT_TRUE(Shows(canvas, 300 - 3, 21, "A5", c.colour));
    EXPECT_TRUE(Shows(canvas, 100 - 3, 21, "55", 15));
    // Its first bit, a 1, over its cell (columns 200 to 225).
    EXPECT_TRUE(Shows(canvas, 212 - 1, 13, "1", c.colour == 15 ? 7 : c.colour));
  }
  // Where a byte takes too few pixels, nothing is drawn at all.
  WaveCanvas coarse;
  DrawStripBytes(coarse, bytes, {0, 200});
  for (int y = 0; y < kWaveHeight; ++y) {
    for (int x = 0; x < kWaveWidth; ++x) ASSERT_EQ(coarse.Pixel(x, y), kWaveBackground);
  }
}

}  // namespace
}  // namespace bitloom
