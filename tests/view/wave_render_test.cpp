#include "view/wave_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/zoom.h"

namespace bitloom {
namespace {

// The full zoom list, "All" to "1:1": index 10 - r is row r of the table.
constexpr int kFullList = 11;
int IndexOf(std::uint32_t spp) {
  for (int r = 0; r < static_cast<int>(kZoomTable.size()) - 1; ++r) {
    if (kZoomTable[static_cast<std::size_t>(r)].ratio == spp) return kFullList - 1 - r;
  }
  return 0;
}

Recording Make(const std::vector<std::int16_t>& values, bool sixteenBit = true, std::uint32_t rate = 44100) {
  Recording rec;
  EXPECT_TRUE(MakeRecording(values, rate, sixteenBit, rec));
  return rec;
}

std::vector<std::int16_t> Repeat(const std::vector<std::int16_t>& pattern, std::size_t times) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

WaveRenderInput View(const Recording& rec, std::uint32_t spp, std::uint32_t focus = 0) {
  WaveRenderInput s;
  s.recording = &rec;
  s.focusSample = focus;
  s.focusBoxValue = focus;
  s.zoomIndex = spp ? IndexOf(spp) : 0;
  s.zoomEntryCount = kFullList;
  return s;
}

struct Rows {
  int lo = -1, hi = -1;
  bool operator==(const Rows&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rows& r) { return os << r.lo << ".." << r.hi; }

// The lowest and highest rows of column x drawn in colour c.
Rows RowsIn(const WaveCanvas& canvas, int x, std::uint8_t c) {
  Rows r;
  for (int y = 0; y < kWaveHeight; ++y) {
    if (canvas.Pixel(x, y) != c) continue;
    if (r.lo < 0) r.lo = y;
    r.hi = y;
  }
  return r;
}

bool ColumnHas(const WaveCanvas& canvas, int x, std::uint8_t c) { return RowsIn(canvas, x, c).lo >= 0; }

std::vector<int> RedColumns(const WaveCanvas& canvas) {
  std::vector<int> cols;
  for (int x = 0; x < kWaveWidth; ++x) {
    if (ColumnHas(canvas, x, kWaveMarker)) cols.push_back(x);
  }
  return cols;
}

struct ScaleCase {
  const char* name;
  bool sixteenBit, levels, filter;
  std::vector<std::int16_t> period;  // one column's worth at its own ratio
  Rows rows;                         // where a column of the trace lies
};

// Each recording repeats its period once per column, so every column shows the
// same extremes; the sample rate is low enough to leave the strip without ticks.
TEST(RenderWave, PlacesValuesOnEachVerticalScale) {
  const ScaleCase cases[] = {
      {"levels on, -1000..999: M 1000, Scale 25", true, true, false, {-1000, 999}, {0, 79}},
      {"levels on, differences +-300: M 301", true, true, true, {150, -150}, {0, 79}},
      {"16-bit samples, fixed", true, false, false, {-16384, 16383}, {20, 59}},
      {"16-bit full range", true, false, false, {-32768, 32767}, {0, 79}},
      {"8-bit samples, fixed", false, false, false, {-64, 63}, {20, 59}},
      {"8-bit differences +-200: Scale 6.4, Bottom -256", false, false, true, {100, -100}, {8, 71}},
      {"8-bit differences +-100: Scale 3.2", false, false, true, {50, -50}, {8, 71}},
      {"16-bit differences +-200: Scale 6.4", true, false, true, {100, -100}, {8, 71}},
      // Scale 819.2 puts -300 in row 39 and 300 in row 40, under the zero line.
      {"16-bit differences +-300: Scale 819.2", true, false, true, {150, -150}, {39, 39}},
  };
  for (const auto& c : cases) {
    const auto spp = static_cast<std::uint32_t>(c.period.size());
    const Recording rec = Make(Repeat(c.period, kWaveWidth), c.sixteenBit, 1000);
    WaveRenderInput s = View(rec, spp);
    s.levels = c.levels;
    s.filter = c.filter;
    const WaveImage img = RenderWave(s);
    ASSERT_TRUE(img.drawn);
    EXPECT_TRUE(img.messages.empty()) << c.name << ": " << img.messages.front().text;
    const std::uint8_t dim = c.filter ? kWaveDeltaDim : kWaveRawDim;
    for (int x : {1, 225, 449}) EXPECT_EQ(RowsIn(img.canvas, x, dim), c.rows) << c.name << " column " << x;
  }
}

TEST(RenderWave, ZeroLineIsWhiteAcrossTheStrip) {
  const Recording rec = Make(Repeat({-1000, 999}, kWaveWidth), true, 1000);
  for (bool levels : {false, true}) {
    WaveRenderInput s = View(rec, 2);
    s.levels = levels;
    const WaveImage img = RenderWave(s);
    for (int x = 0; x < kWaveWidth; ++x) ASSERT_EQ(img.canvas.Pixel(x, 40), kWaveZeroLine) << x;
  }
}

TEST(RenderWave, ShortRecordingLeavesUncoveredColumnsNavy) {
  std::vector<std::int16_t> values(100);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i % 2 ? 5000 : -5000);
  const Recording rec = Make(values);
  for (std::uint32_t spp : {0u, 1u}) {
    const WaveImage img = RenderWave(View(rec, spp));
    EXPECT_TRUE(img.messages.empty());
    int traced = 0;
    for (int x = 0; x < kWaveWidth; ++x) {
      if (ColumnHas(img.canvas, x, kWaveRawDim)) {
        ++traced;
        continue;
      }
      // Nothing but the zero line and a tick may touch an uncovered column.
      for (int y = 0; y < kWaveHeight; ++y) {
        if (y != 40 && y != 41) {
          ASSERT_EQ(img.canvas.Pixel(x, y), kWaveBackground) << spp << ":" << x;
        }
      }
    }
    EXPECT_EQ(traced, 100) << "spp " << spp;  // one column per sample either way
    if (spp == 1) {
      EXPECT_FALSE(ColumnHas(img.canvas, 100, kWaveRawDim));
    }
  }
}

TEST(RenderWave, EmptyRecordingDrawsOnlyTheZeroLine) {
  const Recording rec = Make({});
  const WaveImage img = RenderWave(View(rec, 0));
  EXPECT_TRUE(img.messages.empty());
  for (int x = 0; x < kWaveWidth; ++x) {
    for (int y = 0; y < kWaveHeight; ++y) {
      ASSERT_EQ(img.canvas.Pixel(x, y), y == 40 ? kWaveZeroLine : kWaveBackground) << x << "," << y;
    }
  }
}

TEST(RenderWave, NothingLoadedDrawsNothing) {
  WaveRenderInput s;
  EXPECT_FALSE(RenderWave(s).drawn);
}

struct SpanCase {
  HighlightSpan span;
  int firstBright, lastBright;
};

TEST(RenderWave, BrightensTheColumnsOfTheSelectedFile) {
  // Alternating rows 15 and 64 keep every column's trace clear of rows 40 and 41.
  const Recording rec = Make(Repeat({-20000, 20000}, 1500));
  const SpanCase cases[] = {
      {{1000, 1999}, 100, 449},
      {{1000, 1200}, 100, 300},
      {{0, 899}, -1, -1},  // ends just before the strip
      {{1349, 1349}, 449, 449},
  };
  for (const auto& c : cases) {
    WaveRenderInput s = View(rec, 1, 1125);  // First = 1125 - 225 = 900
    s.highlight = c.span;
    const WaveImage img = RenderWave(s);
    EXPECT_EQ(img.first, 900u);
    for (int x = 0; x < kWaveWidth; ++x) {
      const bool bright = x >= c.firstBright && x <= c.lastBright;
      ASSERT_EQ(ColumnHas(img.canvas, x, kWaveRawBright), bright) << c.span.first << " col " << x;
      ASSERT_EQ(ColumnHas(img.canvas, x, kWaveRawDim), !bright) << c.span.first << " col " << x;
    }
  }
}

TEST(RenderWave, HoldsTheStripBackAtTheEnds) {
  const Recording rec = Make(std::vector<std::int16_t>(3000));
  struct {
    std::uint32_t spp, focus, first;
  } cases[] = {
      {1, 100, 0},    {1, 1125, 900},  {1, 2990, 2550}, {5, 2000, 750},
      {5, 2999, 750}, {10, 2999, 749},  // the screen is longer than the recording: no holding back
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenderWave(View(rec, c.spp, c.focus)).first, c.first) << c.spp << "/" << c.focus;
  }
}

// Columns of the white pixels in the tick row.
std::vector<int> Ticks(const WaveCanvas& canvas) {
  std::vector<int> cols;
  for (int x = 0; x < kWaveWidth; ++x) {
    if (canvas.Pixel(x, 41) == kWaveZeroLine) cols.push_back(x);
  }
  return cols;
}

TEST(RenderWave, MarksMillisecondsWhenTheyAreWideEnough) {
  const Recording rec = Make(std::vector<std::int16_t>(90000));  // silence: the trace stays in row 40
  const auto at1 = Ticks(RenderWave(View(rec, 1)).canvas);
  ASSERT_EQ(at1.size(), 11u);  // 450 / 44.1
  EXPECT_EQ(at1.front(), 0);
  for (std::size_t i = 1; i < at1.size(); ++i) {
    EXPECT_GE(at1[i] - at1[i - 1], 44);
    EXPECT_LE(at1[i] - at1[i - 1], 45);
  }
  // The ticks stay on the recording's milliseconds: First 900 is 18 samples past
  // one, less a hair since 44.1 is a shade larger in binary.
  EXPECT_EQ(Ticks(RenderWave(View(rec, 1, 1125)).canvas).front(), 17);
  EXPECT_EQ(Ticks(RenderWave(View(rec, 2)).canvas).size(), 21u);    // 22.05 px apart
  EXPECT_TRUE(Ticks(RenderWave(View(rec, 10)).canvas).empty());     // 4.41 px apart
  EXPECT_TRUE(Ticks(RenderWave(View(rec, 0)).canvas).empty());      // "All": K 200
  const Recording shortRec = Make(std::vector<std::int16_t>(441));  // "All": K 0.98, 45 px apart
  const auto inAll = Ticks(RenderWave(View(shortRec, 0)).canvas);
  ASSERT_EQ(inAll.size(), 10u);
  EXPECT_EQ(inAll.front(), 0);
  EXPECT_GE(inAll.back(), 404);
}

struct MarkerCase {
  std::uint32_t count, spp, focus;
  std::vector<int> columns;
};

TEST(RenderWave, MarksTheFocusAtTopAndBottom) {
  const MarkerCase cases[] = {
      {90000, 0, 0, {}},  // focus 0: no marker
      {90000, 1, 0, {}},         {90000, 0, 45000, {225}}, {90000, 0, 89999, {449}},
      {90000, 0, 90000, {449}},  // the end of a file running to the last sample
      {90000, 0, 500000, {449}}, {90000, 1, 1125, {225}},  {90000, 1, 89990, {440}},
      {90000, 10, 2255, {225}},  {90000, 10, 90005, {}},  // past the strip held back at the end
      {100, 0, 99, {445}},
  };
  for (const auto& c : cases) {
    const Recording rec = Make(std::vector<std::int16_t>(c.count));
    const WaveImage img = RenderWave(View(rec, c.spp, c.focus));
    EXPECT_TRUE(img.messages.empty()) << c.focus << ": " << img.messages.front().text;
    ASSERT_EQ(RedColumns(img.canvas), c.columns) << c.spp << "/" << c.focus;
    for (int x : c.columns) {
      for (int y = 0; y < kWaveHeight; ++y) {
        const bool red = y <= 3 || y >= 77;
        EXPECT_EQ(img.canvas.Pixel(x, y) == kWaveMarker, red) << x << "," << y;
      }
    }
  }
}

TEST(RenderWave, StretchesColumnsToKeepTheTraceConnected) {
  // Fixed 16-bit scale: -24576 is row 10, 16384 row 60.
  const std::int16_t r10 = -24576, r60 = 16384;
  const Recording rec = Make({r60, r10, r10, r60, r60, r10});
  const WaveImage img = RenderWave(View(rec, 1));
  const Rows expected[] = {{60, 60}, {10, 59}, {10, 10}, {11, 60}, {60, 60}, {10, 59}};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(RowsIn(img.canvas, x, kWaveRawDim), expected[x]) << "column " << x;
  }
}

TEST(RenderWave, AsksForTheFocusBoxOnlyWhenItDiffers) {
  const Recording rec = Make(std::vector<std::int16_t>(50000));
  WaveRenderInput s = View(rec, 0, 49999);
  EXPECT_FALSE(RenderWave(s).rewriteFocusBox);
  s.focusBoxValue = 1000000;
  EXPECT_TRUE(RenderWave(s).rewriteFocusBox);
}

}  // namespace
}  // namespace bitloom
