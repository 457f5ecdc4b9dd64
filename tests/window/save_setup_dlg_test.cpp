// The save setup dialog, driven through the main window's Save button: what
// it shows at open, the choices it gives back, the mixed-speed pause proposal
// and its withdrawal, and the pause box under CAS and WAV.

#include <map>
#include <string>
#include <vector>

#include "tests/support/tape_bytes.h"
#include "tests/window/window_fixture.h"
#include "window/save_setup_dlg.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;

namespace setup = res::save_setup;

// Work inside the dialog has to run from a callback, because the click on Save does not return
// until the dialog has closed. InDialog wraps that round trip, and the other helpers read one of
// three states: the list entries the headless control shows, the selected flags on the main
// window's own files, or the options the open dialog is editing. Comparing these tells a choice
// that is only made in the dialog from one that was handed back.
class SaveSetupDlgTest : public WindowTest {
 protected:
  // Opens the dialog through Save and runs `act` inside it, then leaves it
  // with Cancel so that nothing is written.
  void InDialog(const std::function<void(ui::Dialog&)>& act) {
    // Without this flag a Save that opened no dialog would skip every check in `act` and the test
    // would still pass.
    bool ran = false;
    // The script must be in place before the click on Save, since the dialog opens and ends within
    // that click.
    hb->ScriptModal(res::kSaveSetupDialog, [&](ui::Dialog& d) {
      act(d);
      ran = true;
      hb->Click(d, setup::kCancel);
    });
    // A fatal failure here or on the next line leaves only this helper; the calling test carries
    // on with its next statement.
    ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
    ASSERT_TRUE(ran);
    // Cancel must stop the save before a file name is asked for. The list keeps entries from
    // earlier saves, so a test that has saved clears it before coming here.
    EXPECT_TRUE(hb->fileDialogs.empty());
  }
  // One entry per file in list order: {false, true, false} means that only the second file is
  // chosen.
  std::vector<bool> ListSelection(ui::Dialog& d) { return hb->Control(d, setup::kFileList).itemSelected; }
  // Follows the owning `next` links from the head, so the flags come out in the order of the file
  // list. An empty list gives an empty vector.
  std::vector<int> SelectedFlags() {
    std::vector<int> flags;
    for (const TapeFile* f = dlg->files().head(); f; f = f->next.get()) flags.push_back(f->selected);
    return flags;
  }
  // The cast is unchecked and holds only for the dialog run under kSaveSetupDialog. The reference
  // is to the live options, so calling it again after a click shows the new state; it must not be
  // kept beyond the dialog.
  static const SaveOptions& Options(ui::Dialog& d) { return static_cast<CSaveSetupDlg&>(d).setup().options; }
};

// The earlier save differs from the expected start in files, kind and pause, so a dialog that
// began from any of them would be noticed.
TEST_F(SaveSetupDlgTest, OpensOnTheShownFileWithCasAndNoPauseWhateverTheLastSaveLeft) {
  // The second argument is the index of the shown file counted from zero, so 1 shows "file 2".
  Open({File(L1), File(L2), File(HI)}, 1);
  // The last save: every file, as a WAV with a pause of 9.
  Save({0, 1, 2}, true, "9", (dir / "last.wav").string());
  // Confirms that the save really left its marks on the window; otherwise a fresh start would
  // prove nothing.
  ASSERT_EQ(SelectedFlags(), (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(dlg->saveOptions().kind, SaveKind::Wav);
  // The save above asked for a file name, and InDialog expects this list to be empty.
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
    // The check and the enabled state are independent: this box is checked here and yet greyed
    // out, as the list of disabled controls below shows.
    EXPECT_TRUE(hb->Control(d, setup::kTrs80Text).checked);
    EXPECT_EQ(hb->Control(d, setup::kPause).text, "0");
    EXPECT_FALSE(hb->Control(d, setup::kPause).enabled);
    EXPECT_EQ(Options(d).kind, SaveKind::Cas);
    EXPECT_EQ(Options(d).pauseSeconds, 0u);
    // An unrecognised L2 file: CAS, DAT/Binary and WAV, at L2 or HI.
    for (int id : {setup::kKindCas, setup::kKindDat, setup::kKindWav, setup::kConvertL2, setup::kConvertHi,
                   setup::kNameFromWav, setup::kNameAsSet, setup::kNameTypeExt})
      EXPECT_TRUE(hb->Control(d, id).enabled) << id;
    for (int id :
         {setup::kKindBasBinary, setup::kKindBasAscii, setup::kKindCmd, setup::kKindDisasm,
          setup::kKindAnalysis, setup::kTrs80Text, setup::kVerbose, setup::kTiming, setup::kConvertL1})
      EXPECT_FALSE(hb->Control(d, id).enabled) << id;
    for (int id : {setup::kConvertL1, setup::kConvertL2, setup::kConvertHi, setup::kNameFromWav})
      EXPECT_FALSE(hb->Control(d, id).checked) << id;
    EXPECT_TRUE(hb->Control(d, setup::kNameAsSet).checked);
    EXPECT_TRUE(hb->Control(d, setup::kNameTypeExt).checked);
    EXPECT_EQ(Options(d).name, NameSource::AsSetHere);
    EXPECT_TRUE(Options(d).typeExtensions);
    EXPECT_FALSE(Options(d).speed);
    auto& cast = static_cast<CSaveSetupDlg&>(d);
    EXPECT_FALSE(cast.pauseEdited());
    EXPECT_FALSE(cast.mixedSpeeds());

    // Every tooltip of the layout, on its own control; a speed that cannot be
    // chosen adds why.
    for (const res::ToolTipEntry& tip : res::SaveSetupToolTips()) {
      // This control's text is the layout's text plus a reason, so it is compared on its own after
      // the loop.
      if (tip.control == setup::kConvertL1) continue;
      EXPECT_EQ(hb->Control(d, tip.control).tooltip, tip.text) << tip.control;
    }
    // The reason names the file that rules the speed out, here the shown L2 file.
    EXPECT_EQ(hb->Control(d, setup::kConvertL1).tooltip,
              "convert to level 1\nfile 2 is not a Level I file, and only Level I files are written at L1");
    EXPECT_EQ(hb->Control(d, setup::kFileList).tooltip, "Select one or more \"files\" to save");
    EXPECT_EQ(hb->Control(d, setup::kPause).tooltip, "pause between \"files\"");
    EXPECT_EQ(hb->Control(d, setup::kKindWav).tooltip, "save a new clean wav");

    hb->SetListSelection(d, setup::kFileList, {});
    EXPECT_FALSE(hb->Control(d, setup::kSave).enabled);
    hb->PressEnter(d);  // a disabled Save cannot close it with OK
    // Moves the choice away from the shown file before Cancel. If it leaked out, the flags read
    // after the dialog would no longer be 1, 1, 1. That the list still answers also shows that
    // Enter did not close the dialog.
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

// Files: L2 BASIC, HI BASIC, L2 SYSTEM, L1 BASIC, L1 dump.
std::vector<FileRow> KindsOfFiles() {
  const Bytes program = Level2Program(0x42E9, {{10, Text("\xB2 1")}});
  const Bytes system = SystemTape("GAME01", {{0x5200, {0xC9}}}, 0x5200);
  // Tests pick these rows by index, from 0 for the L2 BASIC program to 4 for the L1 dump, so a new
  // kind belongs at the end.
  return {File(L2, TapeContent::Basic, true, {}, Level2BasicTape('A', program)),
          File(HI, TapeContent::Basic, true, {}, Level2BasicTape('B', program, 0)),
          File(L2, TapeContent::System, true, {}, system), File(L1, TapeContent::Basic),
          File(L1, TapeContent::Level1Dump)};
}

TEST_F(SaveSetupDlgTest, AKindOrSpeedIsUsableOnlyWhenEveryChosenFileCanTakeIt) {
  struct Row {
    std::vector<int> chosen;
    std::vector<int> usable;  // kinds and speeds
  };
  const Row rows[] = {
      {{0},
       {setup::kKindCas, setup::kKindBasBinary, setup::kKindBasAscii, setup::kKindDat, setup::kKindAnalysis,
        setup::kKindWav, setup::kConvertL2, setup::kConvertHi}},
      {{0, 1},
       {setup::kKindCas, setup::kKindBasBinary, setup::kKindBasAscii, setup::kKindDat, setup::kKindAnalysis,
        setup::kKindWav, setup::kConvertL2, setup::kConvertHi}},
      {{2},
       {setup::kKindCas, setup::kKindCmd, setup::kKindDisasm, setup::kKindDat, setup::kKindAnalysis,
        setup::kKindWav, setup::kConvertL2, setup::kConvertHi}},
      // Level I among the chosen stays Level I: the others still convert.
      {{0, 3},
       {setup::kKindCas, setup::kKindBasAscii, setup::kKindDat, setup::kKindAnalysis, setup::kKindWav,
        setup::kConvertL2, setup::kConvertHi}},
      {{3, 4}, {setup::kKindCas, setup::kKindDat, setup::kKindAnalysis, setup::kKindWav, setup::kConvertL1}},
      {{}, {setup::kKindCas, setup::kKindWav}},
  };
  const int all[] = {setup::kKindCas,    setup::kKindBasBinary, setup::kKindBasAscii, setup::kKindCmd,
                     setup::kKindDisasm, setup::kKindDat,       setup::kKindAnalysis, setup::kKindWav,
                     setup::kConvertL1,  setup::kConvertL2,     setup::kConvertHi};
  Open(KindsOfFiles());
  InDialog([&](ui::Dialog& d) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::PrintToString(row.chosen));
      hb->SetListSelection(d, setup::kFileList, row.chosen);
      for (int id : all) {
        const bool usable = std::find(row.usable.begin(), row.usable.end(), id) != row.usable.end();
        EXPECT_EQ(hb->Control(d, id).enabled, usable) << id;
      }
      EXPECT_EQ(hb->Control(d, setup::kNameFromWav).enabled, !row.chosen.empty());
    }
    // Kinds keep the template's tooltips whatever is chosen.
    EXPECT_EQ(hb->Control(d, setup::kKindCmd).tooltip, "convert to CMD (load format)");
  });
}

// The buttons are the table's: each row has the radio button that bears its
// name, pressing it chooses the row's kind, and no kind button is without a row.
TEST_F(SaveSetupDlgTest, EveryExportKindHasItsButtonAndEveryKindButtonItsKind) {
  std::map<std::string, int> radios;  // the template's radio buttons, by caption
  for (const ui::ControlTemplate& c : res::SaveSetupDialogTemplate().controls) {
    if (c.kind == ui::ControlKind::RadioButton) radios[c.caption] = c.id;
  }
  for (int speed : {setup::kConvertL1, setup::kConvertL2, setup::kConvertHi}) {
    std::erase_if(radios, [speed](const auto& r) { return r.second == speed; });
  }
  EXPECT_EQ(radios.size(), ExportKinds().size());
  Open(KindsOfFiles());
  InDialog([&](ui::Dialog& d) {
    for (const ExportKind& kind : ExportKinds()) {
      SCOPED_TRACE(kind.dialogName);
      ASSERT_EQ(radios.count(kind.dialogName), 1u);
      const int id = radios[kind.dialogName];
      // The BASIC program or the SYSTEM tape takes every kind.
      hb->SetListSelection(d, setup::kFileList, {0});
      if (!hb->Control(d, id).enabled) hb->SetListSelection(d, setup::kFileList, {2});
      ASSERT_TRUE(hb->Control(d, id).enabled);
      if (!hb->Control(d, id).checked) {
        ASSERT_TRUE(hb->Click(d, id));
      }
      EXPECT_EQ(Options(d).kind, kind.kind);
      EXPECT_TRUE(hb->Control(d, id).checked);
    }
  });
}

// The steps build on each other in one open dialog, so their order matters: each click starts from
// the state the previous one left.
TEST_F(SaveSetupDlgTest, OptionsAndSpeedsServeTheKindsTheyApplyTo) {
  Open(KindsOfFiles(), 2);  // the SYSTEM tape
  InDialog([&](ui::Dialog& d) {
    ASSERT_TRUE(hb->Click(d, setup::kConvertL2));
    EXPECT_EQ(Options(d).speed, L2);
    ASSERT_TRUE(hb->Click(d, setup::kKindWav));
    EXPECT_EQ(Options(d).speed, L2);  // WAV converts too
    EXPECT_TRUE(hb->Control(d, setup::kPause).enabled);

    // A per-file kind converts nothing: the speed is dropped and greyed out.
    ASSERT_TRUE(hb->Click(d, setup::kKindAnalysis));
    EXPECT_FALSE(Options(d).speed);
    EXPECT_FALSE(hb->Control(d, setup::kConvertL2).checked);
    EXPECT_FALSE(hb->Control(d, setup::kConvertL2).enabled);
    // The second line gives the reason that applies: here the kind rules the speed out, while in
    // the opening test it was a file.
    EXPECT_EQ(hb->Control(d, setup::kConvertHi).tooltip,
              "convert to highspeed\nonly CAS and WAV are converted");
    EXPECT_TRUE(hb->Control(d, setup::kTrs80Text).enabled);
    EXPECT_FALSE(hb->Control(d, setup::kVerbose).enabled);
    EXPECT_FALSE(hb->Control(d, setup::kPause).enabled);
    // The box starts checked, so one click clears it.
    ASSERT_TRUE(hb->Click(d, setup::kTrs80Text));
    EXPECT_FALSE(Options(d).trs80Text);

    // Verbose and Timing serve the disassembly alone.
    ASSERT_TRUE(hb->Click(d, setup::kKindDisasm));
    EXPECT_TRUE(hb->Control(d, setup::kVerbose).enabled);
    EXPECT_TRUE(hb->Control(d, setup::kTiming).enabled);
    EXPECT_TRUE(hb->Control(d, setup::kTrs80Text).enabled);
    ASSERT_TRUE(hb->Click(d, setup::kVerbose));
    ASSERT_TRUE(hb->Click(d, setup::kTiming));
    EXPECT_TRUE(Options(d).verbose);
    EXPECT_TRUE(Options(d).timing);

    // CMD can be clicked because the SYSTEM tape is still the only chosen file.
    ASSERT_TRUE(hb->Click(d, setup::kKindCmd));
    EXPECT_EQ(Options(d).kind, SaveKind::Cmd);
    EXPECT_FALSE(hb->Control(d, setup::kVerbose).enabled);
    EXPECT_FALSE(hb->Control(d, setup::kTrs80Text).enabled);
    // Choosing a BASIC program too takes CMD away: the kind falls back to CAS.
    hb->SetListSelection(d, setup::kFileList, {0, 2});
    // CAS can take the fallback because it stays usable for every selection, even an empty one.
    EXPECT_EQ(Options(d).kind, SaveKind::Cas);
    EXPECT_TRUE(hb->Control(d, setup::kKindCas).checked);
    EXPECT_FALSE(hb->Control(d, setup::kKindCmd).checked);

    // The two name boxes take turns; "type ext.s" stands alone.
    ASSERT_TRUE(hb->Click(d, setup::kNameFromWav));
    EXPECT_EQ(Options(d).name, NameSource::FromWav);
    EXPECT_FALSE(hb->Control(d, setup::kNameAsSet).checked);
    // Clicking the box that is already checked hands the check to the other one, so one name
    // source is set at all times.
    ASSERT_TRUE(hb->Click(d, setup::kNameFromWav));
    EXPECT_EQ(Options(d).name, NameSource::AsSetHere);
    EXPECT_TRUE(hb->Control(d, setup::kNameAsSet).checked);
    ASSERT_TRUE(hb->Click(d, setup::kNameAsSet));
    EXPECT_EQ(Options(d).name, NameSource::FromWav);
    EXPECT_TRUE(hb->Control(d, setup::kNameFromWav).checked);
    ASSERT_TRUE(hb->Click(d, setup::kNameTypeExt));
    EXPECT_FALSE(Options(d).typeExtensions);
  });
}

// One user action inside the dialog, and what the pause box shows after it.
struct Step {
  // Decides which of the next two fields is used; the other holds an empty placeholder.
  enum Kind { Select, Type } kind;
  std::vector<int> entries;  // Select
  const char* typed;         // Type
  // Kept apart from the number below because an emptied box shows "" while the pause counts as 0.
  const char* box;           // expected text of the box
  std::uint32_t pause;       // expected pauseSeconds
};

struct PauseCase {
  const char* label;
  std::vector<Step> steps;
  // What pauseEdited() must say after the last step: true once the user has typed, even if the
  // typed value equals the proposal.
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

// Traced for the first case: the dialog opens on one L2 file with a pause of 0, choosing L1 and L2
// together proposes 2, and choosing the two L2 files brings back 0. After any typing, later
// selections leave the box alone.
TEST_P(PauseProposal, FollowsTheSpeedsUntilTheUserTypes) {
  const PauseCase& c = GetParam();
  // Entries 1 and 3 share a speed, so a case can choose two files without mixing speeds.
  Open({File(L1), File(L2), File(HI), File(L2)}, 1);
  InDialog([&](ui::Dialog& d) {
    ASSERT_TRUE(hb->Click(d, setup::kKindWav));  // the box takes typing only for a WAV
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      if (s.kind == Step::Select) {
        ASSERT_TRUE(hb->SetListSelection(d, setup::kFileList, s.entries));
      } else {
        // Typing reports false when the box is disabled, so this also catches a box that was
        // greyed out by a selection.
        ASSERT_TRUE(hb->TypeText(d, setup::kPause, s.typed));
      }
      EXPECT_EQ(hb->Control(d, setup::kPause).text, s.box);
      EXPECT_EQ(Options(d).pauseSeconds, s.pause);
    }
    EXPECT_EQ(static_cast<CSaveSetupDlg&>(d).pauseEdited(), c.edited);
  });
}

// Test names may hold only letters, digits and underscores, and the labels have blanks and commas,
// so the index names the case, from case0 on.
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
    // Greying the box out does not clear it: the 7 stays both in the text and in the options under
    // CAS, ready for the return to WAV.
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
