/*
 * Table-driven checks of the arithmetic that turns scroll bar, button, edit box, wheel and pointer
 * input into a new focus sample, zoom entry and thumb position. The functions take plain values or
 * small structs and need no window, so a row holds its input beside the expected result; an empty
 * optional means there is nothing to apply. Where a test takes its expected thumb from
 * ThumbForFocus, it relies on the Thumb test, which pins that mapping to literal numbers. Many
 * focus values rest on one geometry: 450 columns, with the focus 225 columns from the left edge.
 */
#include "view/wave_nav.h"

#include <gtest/gtest.h>

#include "view/zoom.h"

namespace bitloom {
namespace {

// The expected thumb is no field here: the loop derives it from the expected focus, or from the
// input when scrolling ends.
struct ScrollCase {
  const char* name;
  ScrollInput in;
  std::uint32_t focus;
  bool redraw;
};

TEST(Scroll, MovesTheFocusByLinesAndPages) {
  // 10:1 at 44100 Hz: a line is 44 x 10 samples, a page 450 x 10.
  auto at = [](ScrollAction code, std::uint32_t focus, std::uint32_t spp = 10) {
    // The thumb of 123 matches none of the focus values in the table (777 would map to 509), so
    // getting 123 back shows that the passed thumb was kept.
    return ScrollInput{code, 0, 123, focus, 50000, 44100, spp};
  };
  const ScrollCase cases[] = {
      {"line right", at(ScrollAction::LineRight, 10000), 10440, false},
      {"page right", at(ScrollAction::PageRight, 10000), 14500, false},
      {"line left", at(ScrollAction::LineLeft, 10000), 9560, false},
      {"page left", at(ScrollAction::PageLeft, 10000), 5500, false},
      {"line left stops at 0", at(ScrollAction::LineLeft, 100), 0, false},
      {"page left stops at 0", at(ScrollAction::PageLeft, 4499), 0, false},
      {"line right stops at the last sample", at(ScrollAction::LineRight, 49800), 49999, false},
      {"page right stops at the last sample", at(ScrollAction::PageRight, 49999), 49999, false},
      {"1:1 line", at(ScrollAction::LineRight, 0, 1), 44, false},
      {"end of scrolling redraws", at(ScrollAction::EndScroll, 777), 777, true},
  };
  for (const auto& c : cases) {
    const ScrollResult r = Scroll(c.in);
    EXPECT_EQ(r.focusSample, c.focus) << c.name;
    EXPECT_EQ(r.redraw, c.redraw) << c.name;
    // EndScroll hands back the thumb it was given; the line and page codes recompute it from the
    // focus after that has been held between 0 and 49999.
    const int thumb = c.in.code == ScrollAction::EndScroll ? c.in.thumb : ThumbForFocus(c.focus, 50000);
    EXPECT_EQ(r.thumb, thumb) << c.name;
  }
}

// The bar has 32768 steps, so a drag to 16384 is half of it and gives sample 25000 of 50000. The
// other code carries the same drag position but must ignore it: the thumb returns to the 5 passed
// in, not to the 65 that focus 100 would map to.
TEST(Scroll, ThumbTrackingFollowsTheDragAndOtherCodesPutTheThumbBack) {
  const ScrollResult drag = Scroll({ScrollAction::ThumbTrack, 16384, 5, 100, 50000, 44100, 10});
  EXPECT_EQ(drag.focusSample, 25000u);
  EXPECT_EQ(drag.thumb, 16384);
  EXPECT_TRUE(drag.redraw);
  const ScrollResult other = Scroll({ScrollAction::Other, 16384, 5, 100, 50000, 44100, 10});
  EXPECT_EQ(other.focusSample, 100u);
  EXPECT_EQ(other.thumb, 5);
  EXPECT_FALSE(other.redraw);
}

// With a count of 0 there is no last sample, and count - 1 would wrap around in unsigned
// arithmetic; the focus has to be 0 instead.
TEST(Scroll, EmptyRecordingKeepsTheFocusAtZero) {
  EXPECT_EQ(Scroll({ScrollAction::LineRight, 0, 0, 0, 0, 44100, 1}).focusSample, 0u);
  EXPECT_EQ(Scroll({ScrollAction::ThumbTrack, 300, 0, 0, 0, 44100, 1}).focusSample, 0u);
}

// Both directions scale by 32768 and round down: 49999 * 32768 / 50000 is 32767.3, giving 32767,
// and 32767 * 50000 / 32768 is 49998.5, giving 49998. The 79380000-sample case needs an
// intermediate product of about 2.6e12, which does not fit in 32 bits.
TEST(Thumb, MapsTheFocusOntoTheBarAndBack) {
  EXPECT_EQ(ThumbForFocus(0, 50000), 0);
  EXPECT_EQ(ThumbForFocus(25000, 50000), 16384);
  EXPECT_EQ(ThumbForFocus(49999, 50000), 32767);
  EXPECT_EQ(ThumbForFocus(60000, 50000), 32767);  // past the end: the bar's own end
  EXPECT_EQ(ThumbForFocus(5, 0), 0);
  EXPECT_EQ(FocusForThumb(32767, 50000), 49998u);
  EXPECT_EQ(FocusForThumb(32767, 79380000), 79377577u);
  // Back and forth never lands past the focus and stays within one thumb step.
  for (std::uint32_t count : {1000u, 50000u, 79380000u}) {
    // About 97 focus values are tried per count; the + 1 keeps the stride above zero even for a
    // count below 97.
    for (std::uint32_t f = 0; f < count; f += count / 97 + 1) {
      const std::uint32_t back = FocusForThumb(ThumbForFocus(f, count), count);
      ASSERT_LE(back, f);
      // One thumb step covers count / 32768 samples, so the allowed loss is 2 samples at 50000 but
      // 2423 at 79380000.
      ASSERT_LE(f - back, count / 32768 + 1) << count << "/" << f;
    }
  }
}

// Text that is not digits throughout counts as 0, with no partial reading: "12a" gives 0, not 12.
// A number at or above the count gives the last sample, even when it overflows 32 bits.
TEST(FocusEdit, ReadsAnUnsignedNumberHeldBelowTheCount) {
  struct {
    const char* text;
    std::uint32_t count, focus;
  } cases[] = {
      {"1000000", 50000, 49999},
      {"123", 50000, 123},
      {"49999", 50000, 49999},
      {"50000", 50000, 49999},
      {"", 50000, 0},
      {"abc", 50000, 0},
      {"12a", 50000, 0},
      {"-5", 50000, 0},
      {"99999999999", 50000, 49999},  // too large for 32 bits: still the last sample
      {"7", 0, 0},                    // nothing to hold the focus in
  };
  for (const auto& c : cases) EXPECT_EQ(FocusFromEdit(c.text, c.count), c.focus) << '"' << c.text << '"';
}

TEST(JumpButtons, GoToTheFilesPlaces) {
  TapeFile f;
  f.headerPos = 100;
  f.dataPos = 500;
  f.problemPos = 700;
  f.endPos = 900;
  EXPECT_EQ(JumpFocus(JumpButton::HeaderStart, true, &f), 100u);
  EXPECT_EQ(JumpFocus(JumpButton::DataStart, true, &f), 500u);
  EXPECT_EQ(JumpFocus(JumpButton::ProblemArea, true, &f), 700u);
  EXPECT_EQ(JumpFocus(JumpButton::DataEnd, true, &f), 900u);
  EXPECT_EQ(FocusForSelectedFile(f), 500u);

  // A Level I or II file has no problem position; a file may lack a data start.
  f.dataPos = 0;
  // Position 0 means "not there", so the two jumps below yield nothing instead of going to sample
  // 0.
  f.problemPos = 0;
  EXPECT_EQ(JumpFocus(JumpButton::DataStart, true, &f), std::nullopt);
  EXPECT_EQ(JumpFocus(JumpButton::ProblemArea, true, &f), std::nullopt);
  // Selecting a file prefers its data start and falls back to the header start when there is none.
  EXPECT_EQ(FocusForSelectedFile(f), 100u);

  // These two positions are still nonzero, so an empty result can come only from the loaded flag
  // or the null file.
  for (JumpButton b : {JumpButton::HeaderStart, JumpButton::DataEnd}) {
    EXPECT_EQ(JumpFocus(b, false, &f), std::nullopt);
    EXPECT_EQ(JumpFocus(b, true, nullptr), std::nullopt);
  }
}

// The new focus is the sample under the clicked column at the old zoom. In "All", column 300 is
// 300 * 90000 / 450 = 60000. At 5:1 with focus 10000, column 0 shows 10000 - 225 * 5 = 8875; with
// focus 100 the strip starts at 0, so column 10 is sample 50.
TEST(DoubleClick, ZoomsInAroundTheClickedColumn) {
  struct {
    const char* name;
    ZoomClickInput in;
    std::optional<std::uint32_t> focus;
  } cases[] = {
      {"All", {300, true, 5, 90000, 0, 4}, 60000},
      {"5:1 mid", {0, true, 10000, 90000, 1, 4}, 8875},
      {"5:1 near the start", {10, true, 100, 90000, 1, 4}, 50},
      // The strip is held back near the end, so the click lands past the last sample.
      {"5:1 near the end", {449, true, 89999, 90000, 1, 4}, 91119},
      {"at 1:1 nothing happens", {300, true, 5, 90000, 3, 4}, std::nullopt},
      {"nothing loaded", {300, false, 5, 90000, 0, 4}, std::nullopt},
      {"outside the strip", {450, true, 5, 90000, 0, 4}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = ZoomAtColumn(c.in);
    // ASSERT, not EXPECT, because the lines below dereference both optionals.
    ASSERT_EQ(r.has_value(), c.focus.has_value()) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->focusSample, *c.focus) << c.name;
    EXPECT_EQ(r->zoomIndex, c.in.zoomIndex + 1) << c.name;
    EXPECT_EQ(r->thumb, ThumbForFocus(*c.focus, c.in.sampleCount)) << c.name;
  }
}

// The offset is an index into the byte positions, so 2 gives sample 800 and 4 is one past the end.
// Only a jump from "All" changes the zoom; a list of 3 entries has no 10:1, so its last entry is
// taken.
TEST(LineJump, GoesToTheLinesFirstByteAndZoomsInFromAll) {
  const std::uint32_t positions[] = {100, 450, 800, 1150};
  // A list of 9 entries ("All" .. "1:1"): 10:1 is entry 5.
  const int n = 9;
  // The expected zoom of 5 below holds only while entry 5 of this list is the line jump's ratio.
  ASSERT_EQ(ZoomSpp(5, n), kLineJumpSpp);
  struct {
    const char* name;
    bool loaded;
    std::optional<std::uint32_t> offset;
    int zoomIndex, entries;
    std::optional<std::uint32_t> focus;
    int zoomAfter;
  } cases[] = {
      {"from All to 10:1", true, 2, 0, n, 800, 5},
      {"another zoom is kept", true, 3, 7, n, 1150, 7},
      {"a short recording's finest entry", true, 1, 0, 3, 450, 2},
      {"a line of no byte", true, std::nullopt, 0, n, std::nullopt, 0},
      {"a byte past the positions", true, 4, 0, n, std::nullopt, 0},
      {"nothing loaded", false, 0, 0, n, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    LineJumpInput in;
    in.loaded = c.loaded;
    in.rawOffset = c.offset;
    in.bytePositions = positions;
    in.sampleCount = 5000;
    in.zoomIndex = c.zoomIndex;
    in.zoomEntryCount = c.entries;
    const auto r = JumpToLine(in);
    ASSERT_EQ(r.has_value(), c.focus.has_value()) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->focusSample, *c.focus) << c.name;
    EXPECT_EQ(r->zoomIndex, c.zoomAfter) << c.name;
    EXPECT_EQ(r->thumb, ThumbForFocus(*c.focus, 5000)) << c.name;
  }
}

// The strip is 450 by 80 pixels, with the right and bottom limits themselves outside.
TEST(DoubleClick, CountsOnlyPointsOnTheStrip) {
  EXPECT_TRUE(OnStrip(0, 0));
  EXPECT_TRUE(OnStrip(449, 79));
  EXPECT_FALSE(OnStrip(450, 0));
  EXPECT_FALSE(OnStrip(0, 80));
  EXPECT_FALSE(OnStrip(-1, 10));
  EXPECT_FALSE(OnStrip(10, -1));
}

TEST(UpDown, StepsThroughTheSelectorWithoutPassingItsEnds) {
  struct {
    int index, count, delta;
    std::optional<int> to;
  } cases[] = {
      {2, 3, +1, std::nullopt},  // at the last file
      {1, 3, +1, 2},
      {1, 3, -1, 0},
      {2, 3, 5, 1},  // any delta but +1 steps back
      {0, 3, -1, std::nullopt},
      {0, 1, +1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepSelection(c.index, c.count, c.delta), c.to) << c.index << "/" << c.count << " " << c.delta;
  }
}

// A 90000-sample recording offers "All", 100:1, 50:1, 10:1, 5:1, 2:1 and 1:1.
StripPointer Strip(int zoomIndex, std::uint32_t focus) {
  // The 7 entries have to match the list described above for 90000 samples; the tests below count
  // on index 3 being 10:1 and index 6 being 1:1.
  return StripPointer{true, focus, 90000, zoomIndex, 7};
}

// A notch forward moves one entry towards 1:1, a notch back one towards "All". For 10:1 to 5:1 at
// column 100, the pointer is over 40000 - 2250 + 1000 = 38750; a focus of 39375 keeps it there,
// since 39375 - 1125 + 500 is 38750 again.
TEST(StripMouse, TheWheelZoomsThroughTheListKeepingTheSampleUnderThePointer) {
  struct Case {
    const char* name;
    int zoom, column, notches;
    std::uint32_t focus;
    std::optional<int> to;
  };
  const Case cases[] = {
      {"All to 100:1", 0, 300, +1, 0, 1},
      {"10:1 to 5:1", 3, 100, +1, 40000, 4},
      {"two notches", 3, 100, +2, 40000, 5},
      {"10:1 out to 50:1", 3, 400, -1, 40000, 2},
      {"1:1 cannot zoom in", 6, 100, +1, 40000, std::nullopt},
      {"All cannot zoom out", 0, 100, -1, 0, std::nullopt},
      {"no notch", 3, 100, 0, 40000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StripPointer before = Strip(c.zoom, c.focus);
    const std::optional<ZoomClickResult> r = WheelZoom(before, c.column, c.notches);
    ASSERT_EQ(r.has_value(), c.to.has_value());
    if (!r) continue;
    EXPECT_EQ(r->zoomIndex, *c.to);
    const std::uint32_t under = SampleAtColumn(before, c.column);
    const StripPointer after = Strip(r->zoomIndex, r->focusSample);
    // The tolerance is one column at the new zoom, as a column cannot place a sample more finely
    // than that.
    EXPECT_NEAR(SampleAtColumn(after, c.column), under, ZoomSpp(r->zoomIndex, 7)) << under;
    EXPECT_EQ(r->thumb, ThumbForFocus(r->focusSample, 90000));
  }
  // Back out to "All" the focus stays.
  EXPECT_EQ(WheelZoom(Strip(1, 12345), 10, -1)->focusSample, 12345u);
  EXPECT_FALSE(WheelZoom(StripPointer{false, 0, 90000, 0, 7}, 10, 1));
}

// Panning shifts the first shown sample, not the focus. At focus 0 the view already starts at 0,
// so adding 100 samples to the focus alone would leave it there; the focus must become 2350 for
// the view to start at 100. The last possible start at 10:1 is 90000 - 4500.
TEST(StripMouse, PanningMovesTheViewWithinTheRecording) {
  struct Case {
    const char* name;
    int zoom, columns;
    std::uint32_t focus;
    std::optional<std::uint64_t> first;  // column 0's sample afterwards
  };
  const Case cases[] = {
      {"on by 45 columns at 10:1", 3, 45, 40000, 40000 - 2250 + 450},
      {"back", 3, -45, 40000, 40000 - 2250 - 450},
      {"held at the start", 3, -45000, 40000, 0},
      {"held at the end", 3, 45000, 40000, 90000 - 4500},
      {"from the start the view moves at once", 3, 10, 0, 100},
      {"nothing to pan in All", 0, 45, 40000, std::nullopt},
      {"already at the start", 3, -10, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ZoomClickResult> r = PanStrip(Strip(c.zoom, c.focus), c.columns);
    ASSERT_EQ(r.has_value(), c.first.has_value());
    if (!r) continue;
    EXPECT_EQ(r->zoomIndex, c.zoom);
    EXPECT_EQ(FirstShownSample(r->focusSample, 90000, ZoomSpp(c.zoom, 7)), *c.first);
  }
}

// A click converts the column to a sample at the current zoom and leaves the zoom alone: column
// 300 in "All" is 300 * 200 = 60000.
TEST(StripMouse, AClickPutsTheFocusOnTheSampleUnderThePointer) {
  EXPECT_EQ(ClickFocus(Strip(0, 0), 300)->focusSample, 60000u);                    // "All"
  EXPECT_EQ(ClickFocus(Strip(3, 40000), 0)->focusSample, 40000u - 2250);           // 10:1
  EXPECT_EQ(ClickFocus(Strip(3, 89999), 449)->focusSample, 90000u - 4500 + 4490);  // held at the end
  EXPECT_EQ(ClickFocus(Strip(3, 40000), 0)->zoomIndex, 3);
  EXPECT_FALSE(ClickFocus(Strip(3, 40000), 450));
  EXPECT_FALSE(ClickFocus(StripPointer{}, 10));

  TapeFileList files;
  for (auto [header, end] : {std::pair{100u, 200u}, std::pair{300u, 400u}}) {
    TapeFile* f = files.AppendNew();
    f->headerPos = header;
    f->endPos = end;
  }
  // A file's header and end positions both belong to it; 250 lies in the gap between the two files
  // and finds none.
  EXPECT_EQ(FileAtSample(files, 100), 0u);
  EXPECT_EQ(FileAtSample(files, 400), 1u);
  EXPECT_EQ(FileAtSample(files, 250), std::nullopt);
}

}  // namespace
}  // namespace bitloom
