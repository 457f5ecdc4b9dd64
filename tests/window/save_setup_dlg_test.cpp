// The save setup dialog, driven through the main window's Save button: what
// it shows at open, the choices it gives back, the mixed-speed pause proposal
// and its withdrawal, and the pause box under CAS and WAV.

#include <string>
#include <vector>

#include "tests/window/window_fixture.h"
#include "window/save_setup_dlg.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;

namespace setup = res::save_setup;

// Every control nothing may ever make usable.
constexpr int kNeverUsable[] = {setup::kKindBasBinary, setup::kKindBasAscii, setup::kKindCmd,
                                setup::kKindDisasm,    setup::kKindDat,      setup::kKindAnalysis,
                                setup::kTrs80Text,     setup::kVerbose,      setup::kTiming,
                                setup::kConvertL1,     setup::kConvertL2,    setup::kConvertHi,
                                setup::kNameFromWav,   setup::kNameAsSet,    setup::kNameTypeExt};

class SaveSetupDlgTest : public WindowTest {
 protected:
  // Opens the dialog through Save and runs `act` inside it, then leaves it
  // with Cancel so that nothing is written.
  void InDialog(const std::function<void(ui::Dialog&)>& act) {
    bool ran = false;
    hb->ScriptModal(res::kSaveSetupDialog, [&](ui::Dialog& d) {
      act(d);
      ran = true;
      hb->Click(d, setup::kCancel);
    });
    ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(hb->fileDialogs.empty());
  }
  std::vector<bool> ListSelection(ui::Dialog& d) { return hb->Control(d, setup::kFileList).itemSelected; }
  std::vector<int> SelectedFlags() {
    std::vector<int> flags;
    for (const TapeFile* f = dlg->files().head(); f; f = f->next.get()) flags.push_back(f->selected);
    return flags;
  }
  static const SaveOptions& Options(ui::Dialog& d) { return static_cast<CSaveSetupDlg&>(d).setup().options; }
};

TEST_F(SaveSetupDlgTest, OpensOnTheShownFileWithCasAndNoPauseWhateverTheLastSaveLeft) {
  Open({File(L1), File(L2), File(HI)}, 1);
  // The last save: every file, as a WAV with a pause of 9.
  Save({0, 1, 2}, true, "9", (dir / "last.wav").string());
  ASSERT_EQ(SelectedFlags(), (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(dlg->saveOptions().kind, SaveKind::Wav);
  hb->fileDialogs.clear();
  InDialog([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetWindowText(), "Setup of Save");
    EXPECT_EQ(hb->Control(d, setup::kFileList).items,
              (std::vector<std::string>{"file 1", "file 2", "file 3"}));
    EXPECT_EQ(ListSelection(d), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(hb->Control(d, setup::kSave).enabled);
    EXPECT_TRUE(hb->Control(d, setup::kCancel).enabled);
    EXPECT_TRUE(hb->Control(d, setup::kKindCas).checked);
    EXPECT_FALSE(hb->Control(d, setup::kKindWav).checked);
    EXPECT_TRUE(hb->Control(d, setup::kKindWav).enabled);
    EXPECT_TRUE(hb->Control(d, setup::kTrs80Text).checked);
    EXPECT_EQ(hb->Control(d, setup::kPause).text, "0");
    EXPECT_FALSE(hb->Control(d, setup::kPause).enabled);
    EXPECT_EQ(Options(d).kind, SaveKind::Cas);
    EXPECT_EQ(Options(d).pauseSeconds, 0u);
    for (int id : kNeverUsable) EXPECT_FALSE(hb->Control(d, id).enabled) << id;
    auto& cast = static_cast<CSaveSetupDlg&>(d);
    EXPECT_FALSE(cast.pauseEdited());
    EXPECT_FALSE(cast.mixedSpeeds());

    // Every tooltip of the layout, on its own control.
    for (const res::ToolTipEntry& tip : res::SaveSetupToolTips())
      EXPECT_EQ(hb->Control(d, tip.control).tooltip, tip.text) << tip.control;
    EXPECT_EQ(hb->Control(d, setup::kFileList).tooltip, "Select one or more \"files\" to save");
    EXPECT_EQ(hb->Control(d, setup::kPause).tooltip, "pause between \"files\"");
    EXPECT_EQ(hb->Control(d, setup::kKindWav).tooltip, "save a new clean wav");

    hb->SetListSelection(d, setup::kFileList, {});
    EXPECT_FALSE(hb->Control(d, setup::kSave).enabled);
    hb->PressEnter(d);  // a disabled Save cannot close it with OK
    hb->SetListSelection(d, setup::kFileList, {0, 2});
    EXPECT_TRUE(hb->Control(d, setup::kSave).enabled);
  });
  // Cancel gives nothing back: the files keep the last save's choice...
  EXPECT_EQ(SelectedFlags(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(dlg->saveOptions().kind, SaveKind::Wav);
  EXPECT_EQ(dlg->saveOptions().pauseSeconds, 9u);
  // ...and the next opening again starts from the shown file alone.
  InDialog([&](ui::Dialog& d) { EXPECT_EQ(ListSelection(d), (std::vector<bool>{false, true, false})); });
}

TEST_F(SaveSetupDlgTest, TheInertControlsNeverBecomeUsable) {
  Open({File(L1), File(HI)});
  InDialog([&](ui::Dialog& d) {
    for (int id : kNeverUsable) EXPECT_FALSE(hb->Click(d, id)) << id;
    hb->Click(d, setup::kKindWav);
    hb->SetListSelection(d, setup::kFileList, {0, 1});
    hb->TypeText(d, setup::kPause, "3");
    hb->Click(d, setup::kKindCas);
    hb->SetListSelection(d, setup::kFileList, {});
    for (int id : kNeverUsable) EXPECT_FALSE(hb->Control(d, id).enabled) << id;
    EXPECT_TRUE(hb->Control(d, setup::kTrs80Text).checked);
    EXPECT_EQ(Options(d).kind, SaveKind::Cas);
  });
}

// One user action inside the dialog, and what the pause box shows after it.
struct Step {
  enum Kind { Select, Type } kind;
  std::vector<int> entries;  // Select
  const char* typed;         // Type
  const char* box;           // expected text of the box
  std::uint32_t pause;       // expected pauseSeconds
};

struct PauseCase {
  const char* label;
  std::vector<Step> steps;
  bool edited;
};

// Files: L1, L2, HI, L2.
const PauseCase kPauseCases[] = {
    {"mixing proposes two seconds, one speed takes it back",
     {{Step::Select, {0, 1}, "", "2", 2}, {Step::Select, {1, 3}, "", "0", 0}},
     false},
    {"dropping one of three speeds keeps the proposal",
     {{Step::Select, {0, 1, 2}, "", "2", 2},
      {Step::Select, {0, 2}, "", "2", 2},
      {Step::Select, {2}, "", "0", 0}},
     false},
    {"still mixed after a change of files proposes nothing new",
     {{Step::Select, {0, 1}, "", "2", 2},
      {Step::Select, {1, 2}, "", "2", 2},
      {Step::Select, {3}, "", "0", 0}},
     false},
    {"a typed 5 survives mixing",
     {{Step::Type, {}, "5", "5", 5}, {Step::Select, {0, 1}, "", "5", 5}, {Step::Select, {1}, "", "5", 5}},
     true},
    {"a typed 0 counts as the user's and stays",
     {{Step::Type, {}, "0", "0", 0}, {Step::Select, {0, 2}, "", "0", 0}},
     true},
    {"a typed 2 after the proposal is not taken back",
     {{Step::Select, {0, 1}, "", "2", 2}, {Step::Type, {}, "2", "2", 2}, {Step::Select, {1}, "", "2", 2}},
     true},
    {"an emptied box reads as 0 and stays the user's",
     {{Step::Select, {0, 1}, "", "2", 2},
      {Step::Type, {}, "", "", 0},
      {Step::Select, {1}, "", "", 0},
      {Step::Select, {0, 2}, "", "", 0}},
     true},
    {"a proposal changed by hand to another value is left when the speeds agree again",
     {{Step::Select, {0, 1}, "", "2", 2},
      {Step::Type, {}, "12", "12", 12},
      {Step::Select, {3}, "", "12", 12}},
     true},
};

class PauseProposal : public SaveSetupDlgTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseProposal, FollowsTheSpeedsUntilTheUserTypes) {
  const PauseCase& c = GetParam();
  Open({File(L1), File(L2), File(HI), File(L2)}, 1);
  InDialog([&](ui::Dialog& d) {
    ASSERT_TRUE(hb->Click(d, setup::kKindWav));  // the box takes typing only for a WAV
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      if (s.kind == Step::Select) {
        ASSERT_TRUE(hb->SetListSelection(d, setup::kFileList, s.entries));
      } else {
        ASSERT_TRUE(hb->TypeText(d, setup::kPause, s.typed));
      }
      EXPECT_EQ(hb->Control(d, setup::kPause).text, s.box);
      EXPECT_EQ(Options(d).pauseSeconds, s.pause);
    }
    EXPECT_EQ(static_cast<CSaveSetupDlg&>(d).pauseEdited(), c.edited);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseProposal, ::testing::ValuesIn(kPauseCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(SaveSetupDlgTest, CasAndWavToggleThePauseBoxAndKeepItsValue) {
  Open({File(L1), File(L2)});
  InDialog([&](ui::Dialog& d) {
    EXPECT_FALSE(hb->TypeText(d, setup::kPause, "4"));  // disabled under CAS
    hb->Click(d, setup::kKindWav);
    EXPECT_EQ(Options(d).kind, SaveKind::Wav);
    EXPECT_TRUE(hb->Control(d, setup::kPause).enabled);
    EXPECT_FALSE(hb->Control(d, setup::kKindCas).checked);
    ASSERT_TRUE(hb->TypeText(d, setup::kPause, "7"));
    hb->Click(d, setup::kKindCas);
    EXPECT_EQ(Options(d).kind, SaveKind::Cas);
    EXPECT_FALSE(hb->Control(d, setup::kPause).enabled);
    EXPECT_EQ(hb->Control(d, setup::kPause).text, "7");
    EXPECT_EQ(Options(d).pauseSeconds, 7u);
    hb->Click(d, setup::kKindWav);
    EXPECT_TRUE(hb->Control(d, setup::kPause).enabled);
    EXPECT_EQ(Options(d).kind, SaveKind::Wav);
    EXPECT_EQ(Options(d).pauseSeconds, 7u);
  });
}

}  // namespace
}  // namespace bitloom::test
