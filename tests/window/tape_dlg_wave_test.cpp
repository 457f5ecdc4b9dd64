// The strip in the window (drawing checked on the pixels it shows), moving
// about it, and the content view of the selected file.

#include <algorithm>

#include "decode/framing.h"
#include "tests/window/window_fixture.h"
#include "view/wave_nav.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

constexpr int kBackground = 4, kRawDim = 3, kRawBright = 11, kWhite = 15, kRed = 9;

class StripTest : public WindowTest {
 protected:
  // Columns of [from, to) whose trace has colour c.
  bool ColumnsHaveColour(int from, int to, int c) {
    for (int x = from; x < to; ++x)
      if (RowsOf(x, c).empty()) return false;
    return true;
  }
  std::vector<int> MarkerColumns() {
    std::vector<int> cols;
    for (int x = 0; x < kWaveWidth; ++x)
      if (Pixel(x, 0) == kRed && Pixel(x, 3) == kRed && Pixel(x, 77) == kRed && Pixel(x, 79) == kRed)
        cols.push_back(x);
    return cols;
  }
};

TEST_F(StripTest, AtOneToOneTheSelectedFilesSpanIsBrightFromItsFirstColumn) {
  RecordingBuilder b;
  b.Level(20000, 3000);  // row 64 with Levels off: clear of the zero line and the marker
  LoadBuilt(b);
  hb->Click(*dlg, ids::kLevels);
  FileAt(1000, 0, 1999);  // focus on the header: 1000
  SelectZoom("1:1");
  SetFocus(900 + 225);  // First 900
  dlg->RenderWave();
  EXPECT_TRUE(ColumnsHaveColour(0, 100, kRawDim));
  EXPECT_TRUE(ColumnsHaveColour(100, 450, kRawBright));
  EXPECT_TRUE(RowsOf(99, kRawBright).empty());
  EXPECT_TRUE(RowsOf(100, kRawDim).empty());
  EXPECT_TRUE(C(ids::kWaveScroll).enabled);  // a ratio is selected
  EXPECT_EQ(C(ids::kFocusEdit).text, "1125");
}

TEST_F(StripTest, LevelsScalesToTheRecordingsOwnExtremesAndAClickRedraws) {
  RecordingBuilder b;
  for (int i = 0; i < 450; ++i) b.Level(999, 1).Level(-1000, 1);
  LoadBuilt(b);
  ASSERT_TRUE(C(ids::kLevels).checked);
  // M = 1000, Scale 25: 999 lands in row 79 and -1000 in row 0.
  EXPECT_EQ(Pixel(10, 79), kRawDim);
  EXPECT_EQ(Pixel(10, 0), kRawDim);
  EXPECT_EQ(Pixel(10, 40), kWhite);
  hb->Click(*dlg, ids::kLevels);  // off: the fixed 16-bit scale, rows 38 to 41
  EXPECT_EQ(RowsOf(10, kRawDim), (std::vector<int>{38, 39, 41}));
  EXPECT_EQ(Pixel(10, 79), kBackground);
}

TEST_F(StripTest, MillisecondTicksAppearOnlyWhenMoreThanFivePixelsApart) {
  RecordingBuilder b;  // 44100 Hz
  b.Silence(90000);
  LoadBuilt(b);
  hb->Click(*dlg, ids::kLevels);  // fixed scale: silence sits on the zero line
  SelectZoom("1:1");              // focus 0, First 0: a tick every 44.1 pixels
  std::vector<int> ticks;
  for (int x = 0; x < kWaveWidth; ++x)
    if (Pixel(x, 41) == kWhite) ticks.push_back(x);
  EXPECT_EQ(ticks, (std::vector<int>{0, 44, 88, 132, 176, 220, 264, 308, 352, 396, 441}));
  EXPECT_TRUE(MarkerColumns().empty());  // focus 0 draws no marker
  SelectZoom("10:1");                    // 4.41 pixels: none
  for (int x = 0; x < kWaveWidth; ++x) ASSERT_NE(Pixel(x, 41), kWhite) << x;
}

TEST_F(StripTest, TheFocusMarkerFollowsTheFocusAndStaysOnTheStripAtTheEnd) {
  RecordingBuilder b;
  b.Noise(9000, 3000);
  LoadBuilt(b);
  EXPECT_TRUE(MarkerColumns().empty());
  hb->TypeText(*dlg, ids::kFocusEdit, "500");  // "All": 20 samples a column
  EXPECT_EQ(MarkerColumns(), std::vector<int>{25});
  // A file that runs to the very end: "]" puts the focus on its last sample.
  FileAt(100, 200, 9000);
  EXPECT_EQ(MarkerColumns(), std::vector<int>{10});
  hb->Click(*dlg, ids::kGotoEnd);
  EXPECT_EQ(dlg->focusSample(), 9000u);
  EXPECT_EQ(MarkerColumns(), std::vector<int>{449});
  EXPECT_TRUE(hb->messageBoxes.empty()) << BoxTexts()[0];
  EXPECT_EQ(C(ids::kFocusEdit).text, "9000");
}

class NavigationTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RecordingBuilder b;  // 44100 Hz
    b.Noise(90000, 3000);
    LoadBuilt(b);
  }
};

TEST_F(NavigationTest, ScrollCodesMoveTheFocusByLinesAndPagesAndTheThumbFollows) {
  SelectZoom("10:1");
  EXPECT_TRUE(C(ids::kWaveScroll).enabled);
  struct Case {
    ui::ScrollCode code;
    std::uint32_t from;
    std::uint32_t to;
    bool redraws;
  };
  const Case cases[] = {
      {ui::ScrollCode::LineRight, 1000, 1440, false},  // 44 x 10
      {ui::ScrollCode::LineLeft, 1000, 560, false},     {ui::ScrollCode::LineLeft, 100, 0, false},
      {ui::ScrollCode::PageRight, 1000, 5500, false},  // 450 x 10
      {ui::ScrollCode::PageRight, 88000, 89999, false}, {ui::ScrollCode::PageLeft, 1000, 0, false},
      {ui::ScrollCode::EndScroll, 1000, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    SetFocus(c.from);
    const int sets = C(ids::kWaveStrip).imageSets;
    hb->Scroll(*dlg, ids::kWaveScroll, c.code);
    EXPECT_EQ(dlg->focusSample(), c.to);
    // The end of scrolling only redraws; the steps move the thumb.
    if (!c.redraws) {
      EXPECT_EQ(C(ids::kWaveScroll).scrollPos, static_cast<int>(32768.0 / 90000 * c.to));
    }
    EXPECT_EQ(C(ids::kWaveStrip).imageSets > sets, c.redraws);
  }
  hb->Scroll(*dlg, ids::kWaveScroll, ui::ScrollCode::ThumbTrack, 16384);
  EXPECT_EQ(dlg->focusSample(), 45000u);
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, 16384);
  EXPECT_EQ(C(ids::kFocusEdit).text, "45000");               // tracking redraws at once
  hb->Scroll(*dlg, ids::kWaveScroll, ui::ScrollCode::Left);  // not ours: the thumb stays
  EXPECT_EQ(dlg->focusSample(), 45000u);
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, 16384);
}

TEST_F(NavigationTest, TheFocusBoxIsClampedToTheRecordingAndWrittenBack) {
  struct Case {
    const char* typed;
    std::uint32_t focus;
    const char* shown;
  };
  // An empty box reads as 0, which is the focus then: it is left empty.
  const Case cases[] = {{"1000000", 89999, "89999"}, {"1234", 1234, "1234"}, {"", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    hb->TypeText(*dlg, ids::kFocusEdit, c.typed);
    EXPECT_EQ(dlg->focusSample(), c.focus);
    EXPECT_EQ(C(ids::kFocusEdit).text, c.shown);
  }
}

TEST_F(NavigationTest, DoubleClickZoomsInOneStepAroundTheClickedColumn) {
  // The canvas is shown scaled to its control: points are found by canvas pixel.
  const ui::StaticBitmap strip = dlg->GetStaticBitmap(ids::kWaveStrip);
  const auto at = [&](int x, int y) { return strip.ClientPointOf({x, y}); };
  ASSERT_NE(C(ids::kWaveStrip).geometry.width, 450);  // so that the scaling counts
  hb->DoubleClick(*dlg, at(300, 80));                 // just below the strip
  EXPECT_EQ(C(ids::kZoom).selection, 0);
  hb->DoubleClick(*dlg, at(300, 40));
  EXPECT_EQ(dlg->focusSample(), 60000u);
  EXPECT_EQ(C(ids::kZoom).selection, 1);
  EXPECT_TRUE(C(ids::kWaveScroll).enabled);
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, static_cast<int>(32768.0 / 90000 * 60000));
  // At "100:1": column 25 of the strip that starts at 60000 - 225 x 100.
  ASSERT_EQ(C(ids::kZoom).items[1], "100:1");
  hb->DoubleClick(*dlg, at(25, 0));
  EXPECT_EQ(dlg->focusSample(), 25u * 100 + 60000 - 22500);
  EXPECT_EQ(C(ids::kZoom).selection, 2);
  // At "1:1", the last entry, nothing changes.
  SelectZoom("1:1");
  const std::uint32_t focus = dlg->focusSample();
  hb->DoubleClick(*dlg, at(10, 10));
  EXPECT_EQ(dlg->focusSample(), focus);
  EXPECT_EQ(C(ids::kZoom).selection, static_cast<int>(C(ids::kZoom).items.size()) - 1);
}

TEST_F(NavigationTest, TheZoomUpDownStepsTheListAndStopsAtItsEnds) {
  const int last = static_cast<int>(C(ids::kZoom).items.size()) - 1;
  struct Case {
    int from;
    int delta;
    int to;
    bool barEnabled;
  };
  const Case cases[] = {{0, +1, 1, true}, {1, -1, 0, false}, {0, -1, 0, false}, {last, +1, last, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.delta);
    hb->SelectItem(*dlg, ids::kZoom, c.from);
    EXPECT_EQ(hb->UpDown(*dlg, ids::kZoomSpin, c.delta), 0);
    EXPECT_EQ(C(ids::kZoom).selection, c.to);
    EXPECT_EQ(C(ids::kWaveScroll).enabled, c.barEnabled);
  }
}

class SampleViewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    hb->DropFiles(*dlg, {WriteSample()});
    ASSERT_TRUE(hb->messageBoxes.empty());
  }
  std::string Status() {
    return C(ids::kStatusOk).text + " " + C(ids::kStatusSpeed).text + " " + C(ids::kStatusKind).text;
  }
};

TEST_F(SampleViewTest, EachFileGetsTheTabsStatusAndListOfItsKindAndSpeed) {
  struct Case {
    int file;
    std::vector<std::string> tabs;
    std::string status;
    std::vector<std::string> firstLineByTab;  // the list's first line on each tab
  };
  const Case cases[] = {
      {0, {"Binary", "Analysis", "Basic"}, "OK L2 BAS", {"", "Header level 2", "10 REM BITLOOM SAMPLE TAPE"}},
      {1,
       {"Binary", "Analysis", "Disassembly", "Raw"},
       "OK HI SYS",
       {"<header>", "SYSTEM tape", "7000  21 00 3C     L7000h: LD   HL,3C00h", ""}},
      {2, {"Binary", "Analysis", "Basic"}, "OK L1 BAS", {"", "Header level 1", "10PRINT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    hb->SelectItem(*dlg, ids::kFileSelector, c.file);
    const TapeFile* f = dlg->files().Nth(static_cast<std::size_t>(c.file));
    EXPECT_EQ(dlg->currentFile(), f);
    EXPECT_EQ(C(ids::kViewTabs).items, c.tabs);
    EXPECT_EQ(C(ids::kViewTabs).selection, 1);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(C(ids::kGotoData).enabled, f->dataPos != 0);
    EXPECT_EQ(C(ids::kGotoProblem).enabled, f->problemPos != 0);
    EXPECT_EQ(dlg->focusSample(), f->dataPos);
    for (std::size_t tab = 0; tab < c.tabs.size(); ++tab) {
      SCOPED_TRACE(tab);
      ASSERT_TRUE(hb->SelectTab(*dlg, ids::kViewTabs, static_cast<int>(tab)));
      ASSERT_FALSE(C(ids::kContentList).items.empty());
      EXPECT_EQ(C(ids::kContentList).items[0].rfind(c.firstLineByTab[tab], 0), 0u)
          << C(ids::kContentList).items[0];
    }
    // A tab change refills the list only.
    EXPECT_EQ(C(ids::kViewTabs).items, c.tabs);
    EXPECT_EQ(Status(), c.status);
  }
  // "none": empty status, one tab, no data, and the strip is redrawn.
  const int sets = C(ids::kWaveStrip).imageSets;
  dlg->GetComboBox(ids::kFileSelector).Select(-1);
  dlg->SelectFile();
  EXPECT_EQ(Status(), "  ");
  EXPECT_EQ(C(ids::kViewTabs).items, std::vector<std::string>{"---"});
  EXPECT_EQ(C(ids::kContentList).items, std::vector<std::string>{"<no data>"});
  EXPECT_GT(C(ids::kWaveStrip).imageSets, sets);
}

TEST_F(SampleViewTest, JumpButtonsAndTheFileUpDownMoveToTheFilesPlaces) {
  const TapeFile& first = *dlg->files().head();
  hb->Click(*dlg, ids::kGotoHeader);
  EXPECT_EQ(dlg->focusSample(), first.headerPos);
  hb->Click(*dlg, ids::kGotoEnd);
  EXPECT_EQ(dlg->focusSample(), first.endPos);
  // The thumb follows the jump.
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, ThumbForFocus(first.endPos, dlg->recording().sampleCount));
  hb->Click(*dlg, ids::kGotoData);
  EXPECT_EQ(dlg->focusSample(), first.dataPos);
  EXPECT_FALSE(C(ids::kGotoProblem).enabled);  // an L2 file has no problem position
  EXPECT_FALSE(hb->Click(*dlg, ids::kGotoProblem));

  struct Step {
    int delta;
    int to;
  };
  for (const Step s : {Step{+1, 1}, Step{+1, 2}, Step{+1, 2}, Step{-1, 1}, Step{-1, 0}, Step{-1, 0}}) {
    EXPECT_EQ(hb->UpDown(*dlg, ids::kFileSpin, s.delta), 0);
    EXPECT_EQ(C(ids::kFileSelector).selection, s.to);
    EXPECT_EQ(dlg->currentFile(), dlg->files().Nth(static_cast<std::size_t>(s.to)));
  }
  EXPECT_TRUE(hb->messageBoxes.empty());
}

// The fill comes before status 1025: an analysis that finds the program bad
// shows "Bad" at once, though the decoder judged it good.
TEST_F(SampleViewTest, StatusIsWrittenAfterTheFillSoABadAnalysisShowsAtOnce) {
  TapeFile& f = FileAt(100, 200, 300);
  const std::uint8_t raw[] = {0x00, 0x00, 0xA5, 0xD3, 0xD3, 0xD3, 'X', 0x42, 0x43};  // a program cut off
  f.raw.AssignCopy(raw, sizeof raw);
  f.speed = L2;
  FrameAndClassify(f);
  ASSERT_EQ(f.contentType, Basic);
  f.ok = 1;
  dlg->SelectFile();
  ASSERT_FALSE(C(ids::kContentList).items.empty());
  EXPECT_EQ(C(ids::kContentList).items.back(), "bad");
  EXPECT_EQ(C(ids::kStatusOk).text, "Bad");
}

TEST_F(NavigationTest, ResizedTheStripAndListTakeTheRoomAndClicksStillFindTheirColumn) {
  const ui::Size base = dlg->ClientSize();
  const ui::Rect list = C(ids::kContentList).geometry;
  const ui::Rect strip = C(ids::kWaveStrip).geometry;
  const ui::Rect zoom = C(ids::kZoom).geometry;
  const ui::Rect open = C(ids::kOpen).geometry;
  hb->Resize(*dlg, {base.width + 600, base.height + 400});
  EXPECT_EQ(C(ids::kContentList).geometry.width, list.width + 600);
  // A third of the extra height goes to the strip, the rest to the list below it.
  EXPECT_EQ(C(ids::kContentList).geometry.height, list.height + 400 - 133);
  EXPECT_EQ(C(ids::kContentList).geometry.y, list.y + 133);
  EXPECT_EQ(C(ids::kWaveStrip).geometry.width, strip.width + 600);
  EXPECT_EQ(C(ids::kWaveStrip).geometry.height, strip.height + 133);
  EXPECT_EQ(C(ids::kWaveScroll).geometry.y,
            C(ids::kWaveStrip).geometry.y + C(ids::kWaveStrip).geometry.height + 3);
  EXPECT_EQ(C(ids::kZoom).geometry.x, zoom.x + 600);  // the right-hand column moves along
  EXPECT_EQ(C(ids::kOpen).geometry.x, open.x);
  // Column 300 of the canvas, wherever the scaled strip shows it.
  hb->DoubleClick(*dlg, dlg->GetStaticBitmap(ids::kWaveStrip).ClientPointOf({300, 40}));
  EXPECT_EQ(dlg->focusSample(), 60000u);
}

TEST_F(NavigationTest, TheThumbAndTheFocusBoxTipFollowEveryMoveOfTheFocus) {
  hb->TypeText(*dlg, ids::kFocusEdit, "44100");
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, ThumbForFocus(44100, 90000));
  EXPECT_EQ(C(ids::kFocusEdit).tooltip, "current sample number (adjust to goto sample)\nat 0:01.000");
  SelectZoom("10:1");
  hb->Scroll(*dlg, ids::kWaveScroll, ui::ScrollCode::ThumbTrack, 1000);  // dragged: the thumb stays
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, 1000);
  EXPECT_EQ(dlg->focusSample(), FocusForThumb(1000, 90000));
}

TEST_F(SampleViewTest, DoubleClickingAListLineMovesTheStripToTheBytesItDescribes) {
  const TapeFile& f = *TapeDlgAccess::CurrentFile(*dlg);  // file 1, Level II BASIC, on "Analysis"
  ASSERT_EQ(f.bytePositions.size(), f.rawLength());       // where the decoder heard each byte
  const auto at = [&f](std::uint32_t byte) { return f.bytePositions[byte]; };
  // The analysis line of the first statement: its bytes follow the leader,
  // A5h, D3h D3h D3h and the name.
  std::uint32_t program = 0;
  while (f.raw[program] == 0x00) ++program;
  program += 5;
  ASSERT_LT(at(program - 1), at(program));  // a byte off would show
  const auto& lines = C(ids::kContentList).items;
  const auto first =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("<"); });
  ASSERT_NE(first, lines.end());
  hb->DoubleClickLine(*dlg, ids::kContentList, static_cast<int>(first - lines.begin()));
  EXPECT_EQ(dlg->focusSample(), at(program));
  EXPECT_EQ(dlg->GetComboBox(ids::kZoom).Text(), "10:1");  // zoomed in from "All"
  EXPECT_TRUE(C(ids::kWaveScroll).enabled);
  EXPECT_EQ(C(ids::kWaveScroll).scrollPos, ThumbForFocus(dlg->focusSample(), dlg->recording().sampleCount));
  // A hex dump line: its first byte; a zoom other than "All" is kept.
  hb->SelectTab(*dlg, ids::kViewTabs, 0);
  SelectZoom("100:1");
  hb->DoubleClickLine(*dlg, ids::kContentList, 2);
  EXPECT_EQ(dlg->focusSample(), at(32));
  EXPECT_EQ(dlg->GetComboBox(ids::kZoom).Text(), "100:1");
  // A line that describes no byte of the tape does nothing: the disassembly
  // lists memory as loaded, not the tape.
  hb->UpDown(*dlg, ids::kFileSpin, +1);  // file 2, a SYSTEM tape
  hb->SelectTab(*dlg, ids::kViewTabs, 2);
  ASSERT_EQ(C(ids::kViewTabs).items[2], "Disassembly");
  ASSERT_FALSE(C(ids::kContentList).items.empty());
  ASSERT_GT(TapeDlgAccess::CurrentFile(*dlg)->bytePositions.size(), 0u);
  const std::uint32_t focus = dlg->focusSample();
  hb->DoubleClickLine(*dlg, ids::kContentList, 0);
  EXPECT_EQ(dlg->focusSample(), focus);
}

}  // namespace
}  // namespace bitloom::test
