// The window as a workbench for a worn tape: fault lines in red that lead to
// their bytes, coloured hex dumps, lines selected and copied, and the strip
// worked with the mouse.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/tape_bytes.h"
#include "tests/window/window_fixture.h"
#include "ui/image.h"
#include "view/wave_nav.h"
#include "view/zoom.h"

namespace bitloom::test {
namespace {

using ui::TextColour;
using ui::TextMark;

// A Level II SYSTEM tape whose second block's checksum fails, then a Level II
// BASIC program, as a clean recording.
class WorkbenchTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Bytes data1(16), data2(16);
    for (std::size_t i = 0; i < 16; ++i) data1[i] = static_cast<std::uint8_t>(i), data2[i] = 0x40;
    system_ = SystemTape("BADONE", {{0x7000, data1}, {0x7010, data2}}, 0x7000);
    system_[system_.size() - 4] ^= 0xFF;  // the checksum before 78h and the transfer address
    const Bytes program = Level2Program(0x42E9, {{10, {0xB2, ' ', '"', 'H', 'I', '"'}}});
    TapeFileList files;
    for (const Bytes& raw : {system_, Level2BasicTape('P', program)}) {
      TapeFile* f = files.AppendNew();
      f->raw.AssignCopy(raw.data(), raw.size());
      f->speed = TapeSpeed::L2;
      f->selected = 1;
    }
    const std::string path = (dir / "worn.wav").string();
    ASSERT_FALSE(WriteSave(files, SaveKind::Wav, 1, path));
    Drop(path);
    ASSERT_EQ(dlg->files().size(), 2u);
  }
  std::vector<std::string>& Lines() { return C(ids::kContentList).items; }
  int LineWith(const std::string& text) {
    const auto& lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no line with " << text;
    return -1;
  }
  std::vector<TextMark> Marks(int line) { return dlg->GetListBox(ids::kContentList).Marks(line); }
  // The strip's canvas pixel, row 0 at the bottom.
  std::uint8_t StripPixel(int x, int row) {
    const auto dib = ui::ParseDib4({dlg->canvasDib().data(), dlg->canvasDib().size()});
    const std::uint8_t byte =
        dib->bits[static_cast<std::size_t>(row) * dib->stride + static_cast<std::size_t>(x) / 2];
    return (x & 1) ? byte & 0x0F : byte >> 4;
  }
  ui::Point StripPoint(int column) {
    return dlg->GetStaticBitmap(ids::kWaveStrip).ClientPointOf({column, 40});
  }
  Bytes system_;
};

const std::vector<TextMark> kWholeLineRed = {{0, -1, TextColour::Fault}};

TEST_F(WorkbenchTest, AFailedChecksumIsRedAndLeadsToItsBlock) {
  ASSERT_EQ(C(ids::kStatusOk).text, "Bad");
  const int failed = LineWith("!=");
  ASSERT_GE(failed, 0);
  EXPECT_EQ(Marks(failed), kWholeLineRed);
  EXPECT_EQ(Marks(static_cast<int>(Lines().size()) - 1), kWholeLineRed);  // the verdict "bad"
  EXPECT_TRUE(Marks(LineWith(" OK")).empty());                            // the good block
  EXPECT_TRUE(Marks(0).empty());

  // The second block starts after the leader, A5h, 55h, the name and the first block.
  const std::uint32_t marker = 256 + 1 + 1 + 6 + (4 + 16 + 1);
  ASSERT_EQ(system_[marker], 0x3C);
  hb->DoubleClickLine(*dlg, ids::kContentList, failed);
  EXPECT_EQ(dlg->focusSample(), dlg->currentFile()->bytePositions[marker]);
  EXPECT_EQ(C(ids::kZoom).items[static_cast<std::size_t>(C(ids::kZoom).selection)], "10:1");
  // The strip marks the failed block along its foot, and draws its bytes in red.
  const int column = kWaveWidth / 2;
  EXPECT_EQ(StripPixel(column + 2, 5), 9);
  int redDigits = 0;
  for (int x = column; x < column + 40; ++x) {
    for (int row = 16; row <= 21; ++row) redDigits += StripPixel(x, row) == 9;
  }
  EXPECT_GT(redDigits, 0);
  // ... and highlights the bytes of the line double-clicked.
  EXPECT_EQ(StripPixel(column + 1, 60), 12);
  EXPECT_NE(StripPixel(column - 5, 60), 12);
}

TEST_F(WorkbenchTest, HexDumpsColourTheBytesOfFailedBlocks) {
  ASSERT_TRUE(hb->SelectTab(*dlg, ids::kViewTabs, 0));
  // 16 bytes a line: the second block (raw 285 to 305) begins on line 17, byte 13.
  const std::vector<TextMark> line17 = Marks(17);
  ASSERT_EQ(line17.size(), 3u);
  EXPECT_EQ(line17[0], (TextMark{39, 41, TextColour::Fault}));
  EXPECT_EQ(Marks(19).size(), 2u);  // up to its checksum, byte 305
  EXPECT_TRUE(Marks(16).empty());
  EXPECT_TRUE(Marks(20).empty());
}

TEST_F(WorkbenchTest, UncertainBytesOfARescuedFileShowInMagenta) {
  TapeFile* f = TapeDlgAccess::CurrentFile(*dlg);
  f->uncertain = {{3, f->bytePositions[3]}};
  ASSERT_TRUE(hb->SelectTab(*dlg, ids::kViewTabs, 0));
  EXPECT_EQ(Marks(0), (std::vector<TextMark>{{9, 11, TextColour::Uncertain}}));
}

TEST_F(WorkbenchTest, SelectedLinesAreCopiedAsText) {
  const auto& context = hb->ContextMenu(*dlg);
  ASSERT_EQ(context.size(), 1u);
  EXPECT_EQ(context[0].text, "Copy");
  hb->ChooseContextMenu(*dlg, res::kCopyCommand);
  EXPECT_EQ(hb->clipboard, "");  // nothing selected, nothing copied

  ASSERT_TRUE(hb->ClickLine(*dlg, ids::kContentList, 1));
  ASSERT_TRUE(hb->ClickLine(*dlg, ids::kContentList, 3, false, true));
  ASSERT_TRUE(hb->PressCtrlC(*dlg, ids::kContentList));
  EXPECT_EQ(hb->clipboard, Lines()[1] + "\n" + Lines()[2] + "\n" + Lines()[3] + "\n");
  ASSERT_TRUE(hb->ClickLine(*dlg, ids::kContentList, 5, true));
  ASSERT_TRUE(hb->ClickLine(*dlg, ids::kContentList, 2, true));
  hb->ChooseContextMenu(*dlg, res::kCopyCommand);
  EXPECT_EQ(hb->clipboard, Lines()[1] + "\n" + Lines()[3] + "\n" + Lines()[5] + "\n");

  ASSERT_TRUE(hb->PressCtrlA(*dlg, ids::kContentList));
  ASSERT_TRUE(hb->PressCtrlC(*dlg, ids::kContentList));
  std::string all;
  for (const std::string& line : Lines()) all += line + "\n";
  EXPECT_EQ(hb->clipboard, all);
}

TEST_F(WorkbenchTest, AClickOnTheStripMovesTheFocusAndSelectsTheFileThere) {
  const TapeFile* second = dlg->files().Nth(1);
  const std::uint32_t count = dlg->recording().sampleCount;
  const int column = static_cast<int>((second->headerPos + second->endPos) / 2.0 / count * kWaveWidth);
  hb->LeftClick(*dlg, StripPoint(column));
  EXPECT_EQ(C(ids::kFileSelector).selection, 1);
  EXPECT_EQ(dlg->currentFile(), second);
  EXPECT_EQ(dlg->focusSample(), static_cast<std::uint32_t>(static_cast<double>(count) * column / kWaveWidth));
  EXPECT_EQ(C(ids::kFocusEdit).text, std::to_string(dlg->focusSample()));
  // A click's double zooms in around the same place as a double click alone.
  const std::uint32_t before = dlg->focusSample();
  hb->LeftClick(*dlg, StripPoint(100));
  hb->DoubleClick(*dlg, StripPoint(100));
  const std::uint32_t afterClickAndDouble = dlg->focusSample();
  TapeDlgAccess::SetFocusSample(*dlg, before);
  SelectZoom("All");
  hb->DoubleClick(*dlg, StripPoint(100));
  EXPECT_EQ(afterClickAndDouble, dlg->focusSample());
}

TEST_F(WorkbenchTest, TheWheelZoomsAndPansAndADragPans) {
  const std::uint32_t count = dlg->recording().sampleCount;
  hb->Wheel(*dlg, StripPoint(300), 1);
  ASSERT_EQ(C(ids::kZoom).selection, 1);
  EXPECT_TRUE(C(ids::kWaveScroll).enabled);
  const int n = static_cast<int>(C(ids::kZoom).items.size());
  const StripPointer zoomed{true, dlg->focusSample(), count, 1, n};
  EXPECT_NEAR(SampleAtColumn(zoomed, 300), count * 300.0 / kWaveWidth, ZoomSpp(1, n));

  const std::uint64_t first = FirstShownSample(dlg->focusSample(), count, ZoomSpp(1, n));
  hb->Wheel(*dlg, StripPoint(300), -1, true);  // towards the user: on in time
  EXPECT_EQ(FirstShownSample(dlg->focusSample(), count, ZoomSpp(1, n)), first + 45ull * ZoomSpp(1, n));
  hb->LeftDrag(*dlg, StripPoint(200), StripPoint(210));  // the recording follows the pointer
  EXPECT_EQ(FirstShownSample(dlg->focusSample(), count, ZoomSpp(1, n)), first + 35ull * ZoomSpp(1, n));
  EXPECT_EQ(C(ids::kZoom).selection, 1);

  hb->Wheel(*dlg, StripPoint(300), -1);
  EXPECT_EQ(C(ids::kZoom).selection, 0);
  EXPECT_FALSE(C(ids::kWaveScroll).enabled);
  // Away from the strip the wheel is not ours.
  hb->Wheel(*dlg, {2, 2}, 1);
  EXPECT_EQ(C(ids::kZoom).selection, 0);
}

}  // namespace
}  // namespace bitloom::test

namespace bitloom::test {
namespace {

TEST_F(WindowTest, AConversionAmongLevelIFilesKeepsThemAndTheSavedBoxSaysSo) {
  namespace setup = res::save_setup;
  Drop(WriteSample());
  hb->ScriptModal(res::kSaveSetupDialog, [this](ui::Dialog& d) {
    hb->SetListSelection(d, setup::kFileList, {0, 1, 2});
    ASSERT_TRUE(hb->Click(d, setup::kKindWav));
    ASSERT_TRUE(hb->Click(d, setup::kConvertHi));  // offered, though file 3 is Level I
    hb->Click(d, setup::kSave);
  });
  const std::string out = (dir / "fast.wav").string();
  hb->AnswerFileDialog(out);
  ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  const std::string& text = hb->messageBoxes[0].text;
  EXPECT_TRUE(text.ends_with("\nfile 3 stays Level I")) << text;
  hb->messageBoxes.clear();
  Drop(out);
  ASSERT_EQ(dlg->files().size(), 3u);
  EXPECT_EQ(dlg->files().Nth(1)->speed, TapeSpeed::HI);
  EXPECT_EQ(dlg->files().Nth(2)->speed, TapeSpeed::L1);
  EXPECT_EQ(dlg->files().head()->speed, TapeSpeed::HI);
}

}  // namespace
}  // namespace bitloom::test
