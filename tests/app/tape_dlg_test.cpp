// The main window on the headless backend: its start state, the about box,
// and shutdown with the ledger check.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/alloc_ledger.h"
#include "app/tape_app.h"
#include "app/tape_dlg.h"
#include "res/resources.h"
#include "ui/headless/headless_backend.h"
#include "ui/services.h"

namespace bitloom {
namespace {

namespace ids = res::tape;
using ui::headless::ControlState;
using ui::headless::HeadlessBackend;

// Each test works on the process-wide ledger, which has to be empty before and after it. A dialog
// that is local to a test body is destroyed before TearDown runs, so the count there also covers
// what the destructors release.
class TapeDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb = &ui::headless::InstallHeadless();
    InstallLedgerReporter();
    ASSERT_EQ(Ledger().Count(), 0u);
  }
  void TearDown() override { EXPECT_EQ(Ledger().Count(), 0u); }

  // What a user can see of every control.
  static std::string Snapshot(HeadlessBackend& b, const ui::Dialog& d) {
    // Joins the title and each control's state into one string, meant only for comparing two
    // moments. An enabled, unchecked control 5 with the text "Go", selection 0, scroll position 0
    // and one image set gives "|5:Goeo001". The numbers have no separators, so the string cannot
    // be taken apart again.
    std::string s = d.GetWindowText();
    for (const ControlState* c : b.Controls(d)) {
      s += "|" + std::to_string(c->tmpl->id) + ":" + c->text + (c->enabled ? "e" : "d") +
           (c->checked ? "x" : "o") + std::to_string(c->selection) + std::to_string(c->scrollPos) +
           std::to_string(c->imageSets);
      for (const std::string& item : c->items) s += "," + item;
    }
    return s;
  }

  HeadlessBackend* hb = nullptr;
};

TEST_F(TapeDlgTest, StartsWithTheEmptyViewAndPostsOnlyWhenAFileIsNamed) {
  // Both passes expect the same start state. The command line only decides whether a message is
  // posted, which the end of the loop checks.
  for (const char* arg : {"", "\"/tapes/my tape.wav\""}) {
    SCOPED_TRACE(arg);
    // The backend serves both passes, and the tooltip list is compared in size with what one
    // window adds, so entries from the earlier pass have to go first.
    hb->posted.clear();
    hb->tooltips.clear();
    std::string commandLine = arg;
    CTapeDlg dlg(commandLine);
    ASSERT_TRUE(dlg.Create());

    EXPECT_EQ(dlg.GetWindowText(), "Bitloom");
    EXPECT_EQ(hb->Icon(dlg), &res::AppIcon());
    const auto& selector = hb->Control(dlg, ids::kFileSelector);
    EXPECT_EQ(selector.items, std::vector<std::string>{"none"});
    EXPECT_EQ(selector.selection, 0);
    const auto& zoom = hb->Control(dlg, ids::kZoom);
    EXPECT_EQ(zoom.items, std::vector<std::string>{"All"});
    EXPECT_EQ(zoom.selection, 0);
    const auto& list = hb->Control(dlg, ids::kContentList);
    EXPECT_EQ(list.items, std::vector<std::string>{"<no data>"});
    EXPECT_TRUE(list.listFont);
    // 76: the nine characters of "<no data>" at 8 pixels each, plus 4. The two fields checked next
    // hold the same factors.
    EXPECT_EQ(list.horizontalExtent, 8 * 9 + 4);
    EXPECT_EQ(dlg.listView.listCharWidth, 8u);
    EXPECT_EQ(dlg.listView.listWidthChars, 9u);
    EXPECT_EQ(hb->Control(dlg, ids::kViewTabs).items, std::vector<std::string>{"---"});
    EXPECT_EQ(dlg.listView.tabCtrl.Count(), 1);
    EXPECT_TRUE(hb->Control(dlg, ids::kLevels).checked);
    EXPECT_FALSE(hb->Control(dlg, ids::kFilter).checked);
    for (int off : {ids::kSave, ids::kRename, ids::kWaveScroll})
      EXPECT_FALSE(hb->Control(dlg, off).enabled) << off;
    for (int on : {ids::kOpen, ids::kClose, ids::kGotoHeader, ids::kGotoData, ids::kGotoProblem,
                   ids::kGotoEnd, ids::kFocusEdit, ids::kFileSpin, ids::kZoomSpin})
      EXPECT_TRUE(hb->Control(dlg, on).enabled) << on;
    for (int status : {ids::kStatusOk, ids::kStatusSpeed, ids::kStatusKind})
      EXPECT_EQ(hb->Control(dlg, status).text, "") << status;
    EXPECT_EQ(hb->Control(dlg, ids::kOpen).text, "&Open");
    EXPECT_EQ(hb->Control(dlg, ids::kClose).text, "Close (ESC)");

    // The strip shows bitmap 129 at its own size, inside the control.
    const auto& strip = hb->Control(dlg, ids::kWaveStrip);
    // With both end iterators given, std::equal also compares the lengths, so a truncated image
    // fails too.
    EXPECT_TRUE(std::equal(strip.image.begin(), strip.image.end(), res::CanvasBitmap().begin(),
                           res::CanvasBitmap().end()));
    EXPECT_GE(strip.geometry.width, res::kCanvasWidth);
    EXPECT_GE(strip.geometry.height, res::kCanvasHeight);
    // The canvas copy is the program's own block, recorded under its field.
    ASSERT_TRUE(dlg.wave.canvasDib);
    EXPECT_NE(dlg.wave.canvasDib.data(), res::CanvasBitmap().data());
    EXPECT_EQ(dlg.wave.canvasDib.size(), res::CanvasBitmap().size());
    // The owner in the ledger is the address of the holding field itself, not of the dialog.
    EXPECT_EQ(Ledger().OwnerOf(dlg.wave.canvasDib.data()), &dlg.wave.canvasDib);
    // The canvas copy is the only block a window without a recording holds. The shutdown test
    // below builds its sums on this 1.
    EXPECT_EQ(Ledger().Count(), 1u);
    // This holds for the pass with a named file too: Create has only posted a message, and no
    // recording is loaded yet.
    EXPECT_EQ(dlg.rec.wavPath, "");
    EXPECT_EQ(dlg.rec.recording.sampleCount, 0u);
    EXPECT_EQ(dlg.fileList.currentFile, nullptr);

    const auto& menu = hb->SystemMenu(dlg);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, "");
    EXPECT_EQ(menu[1].command, res::kAboutCommand);
    EXPECT_EQ(menu[1].text, "&About Bitloom...");

    // The 21 tooltips, in order, each on its own control.
    const auto expected = res::TapeDialogToolTips();
    // The sizes must agree before the loop indexes both lists by the same i.
    ASSERT_EQ(hb->tooltips.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(hb->tooltips[i].controlId, expected[i].control) << i;
      EXPECT_EQ(hb->tooltips[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(hb->tooltips[0].text, "load a wav file");
    EXPECT_EQ(hb->tooltips[20].text, "decoded data");
    EXPECT_EQ(hb->Control(dlg, ids::kWaveStrip).tooltip, "");

    if (commandLine.empty()) {
      EXPECT_TRUE(hb->posted.empty());
    } else {
      ASSERT_EQ(hb->posted.size(), 1u);
      EXPECT_EQ(hb->posted[0].target, &dlg);
      EXPECT_EQ(hb->posted[0].message, 2024u);
    }
    EXPECT_TRUE(hb->messageBoxes.empty());
    // The next pass expects a ledger count of 1 again, so this window's canvas has to be released
    // before another dialog is created.
    dlg.DestroyWindow();
  }
}

TEST_F(TapeDlgTest, AboutBoxOpensFromTheSystemMenuAndLeavesTheWindowAsItWas) {
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  ASSERT_TRUE(dlg.Create());
  // Taken before the box opens, for comparison once it has closed. Any text, selection, scroll
  // position or list item that changed in between shows up as a difference.
  const std::string before = Snapshot(*hb, dlg);

  std::vector<std::string> lines;
  // The script has to be in place before the menu choice that runs the box, and it must end the
  // box itself, here with OK. The texts are copied out because they are checked after the box has
  // closed.
  hb->ScriptModal(res::kAboutDialog, [&](ui::Dialog& about) {
    EXPECT_EQ(about.GetWindowText(), "About Bitloom");
    EXPECT_EQ(about.Owner(), &dlg);
    for (const ControlState* c : hb->Controls(about)) {
      if (c->tmpl->kind == ui::ControlKind::StaticText) lines.push_back(c->text);
    }
    hb->Click(about, res::about::kOk);
  });
  hb->ChooseSystemMenu(dlg, res::kAboutCommand | 0x3);  // the low four bits carry flags
  hb->ChooseSystemMenu(dlg, 0xF020);                    // minimise: not ours
  // A single entry proves two things: the command was recognised in spite of its low bits, and the
  // minimise command opened no box.
  EXPECT_EQ(hb->modalRuns, std::vector<int>{res::kAboutDialog});
  ASSERT_FALSE(lines.empty());
  // rfind with start position 0 can match only at the beginning, so this is a prefix test that
  // leaves the version number open.
  EXPECT_EQ(lines[0].rfind("Bitloom Version ", 0), 0u) << lines[0];
  EXPECT_EQ(Snapshot(*hb, dlg), before);
  EXPECT_TRUE(dlg.IsWindow());
  dlg.DestroyWindow();
}

// Fills the fields a load fills: the recording, two decoded files, the
// display bitmap.
void SimulateLoad(CTapeDlg& dlg) {
  // The ASSERT macros leave only this helper when they fail, and the caller then goes on. The
  // recording accounts for two ledger entries.
  const std::array<std::int16_t, 6> values = {0, 100, -100, 200, -200, 0};
  ASSERT_TRUE(MakeRecording(values, 44100, true, dlg.rec.recording));
  dlg.rec.wavPath = "/tapes/a.wav";
  // Each pass adds three ledger entries: the record, its raw bytes and its framed bytes. Two files
  // make six.
  for (int i = 0; i < 2; ++i) {
    TapeFile* f = dlg.fileList.files.AppendNew();
    ASSERT_NE(f, nullptr);
    const std::uint8_t raw[] = {0x00, 0xA5, 0xD3};
    ASSERT_TRUE(f->raw.AssignCopy(raw, sizeof raw));
    ASSERT_TRUE(f->framed.AssignCopy(raw, 1));
  }
  dlg.fileList.currentFile = dlg.fileList.files.head();
  // A plain copy of the canvas that the ledger does not count: the total expected after a load has
  // no term for it.
  dlg.wave.waveBitmap.emplace(dlg.wave.canvasDib.begin(), dlg.wave.canvasDib.end());
}

TEST_F(TapeDlgTest, CloseEscapeAndTheCloseBoxEndTheRunAndLeaveTheLedgerEmpty) {
  // The close action is a plain function pointer, so the lambdas in the table cannot capture
  // anything and get the backend and the dialog as arguments.
  struct Case {
    const char* name;
    void (*close)(HeadlessBackend&, ui::Dialog&);
    bool load;
  };
  const Case cases[] = {
      {"close button", [](HeadlessBackend& b, ui::Dialog& d) { b.Click(d, ids::kClose); }, false},
      {"escape", [](HeadlessBackend& b, ui::Dialog& d) { b.PressEscape(d); }, false},
      {"close box", [](HeadlessBackend& b, ui::Dialog& d) { b.CloseBox(d); }, false},
      {"close after a load", [](HeadlessBackend& b, ui::Dialog& d) { b.Click(d, ids::kClose); }, true},
      {"escape after a load", [](HeadlessBackend& b, ui::Dialog& d) { b.PressEscape(d); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string commandLine;
    CTapeDlg dlg(commandLine);
    std::size_t heldWhileOpen = 0;
    // The script runs inside RunModal, while the window is open. The count has to be read there,
    // before closing, because the ledger is already empty again when RunModal returns.
    hb->ScriptModal(res::kTapeDialog, [&](ui::Dialog&) {
      if (c.load) SimulateLoad(dlg);
      heldWhileOpen = Ledger().Count();
      c.close(*hb, dlg);
    });
    EXPECT_EQ(dlg.RunModal(), ui::kIdCancel);
    // After a load this is 1 + 2 + 6 = 9, otherwise 1.
    EXPECT_EQ(heldWhileOpen, c.load ? 1u + 2u + 2u * 3u : 1u);  // canvas; arrays; records with raw and framed
    EXPECT_EQ(Ledger().Count(), 0u);
    EXPECT_TRUE(hb->messageBoxes.empty());
    // The dialog object is still alive here, so these checks show that closing the window releases
    // the data, without waiting for the destructor.
    EXPECT_FALSE(dlg.wave.canvasDib);
    EXPECT_FALSE(dlg.wave.waveBitmap);
    EXPECT_TRUE(dlg.fileList.files.empty());
    EXPECT_FALSE(dlg.rec.recording.loaded());
    EXPECT_FALSE(dlg.IsWindow());
  }
}

TEST_F(TapeDlgTest, ABlockLeftAtShutdownShowsTheLedgerBoxAndTheProgramStillEnds) {
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  const int leaked = 0;
  hb->ScriptModal(res::kTapeDialog, [&](ui::Dialog& d) {
    // Only addresses are recorded; nothing is allocated. The entry stands for a block that no part
    // of the window will ever release.
    Ledger().Add(&commandLine, &leaked);
    hb->Click(d, ids::kClose);
  });
  EXPECT_EQ(dlg.RunModal(), ui::kIdCancel);
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(hb->messageBoxes[0].text, "memoryallocation error");
  EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom SORRY?");
  EXPECT_EQ(hb->messageBoxes[0].icon, MessageIcon::Exclamation);
  // The box has no owner window.
  EXPECT_EQ(hb->messageBoxes[0].owner, nullptr);
  // The ledger check reports but does not remove, so the test takes its entry out itself, or
  // TearDown would find a count of 1.
  Ledger().Remove(&commandLine, &leaked);
}

TEST_F(TapeDlgTest, SaveButtonDoesNotCloseTheWindow) {
  std::string commandLine;
  CTapeDlg dlg(commandLine);
  ASSERT_TRUE(dlg.Create());
  // Save is disabled in a new window, and no recording is loaded here that could enable it, so the
  // test does so by hand.
  dlg.GetButton(ids::kSave).Enable(true);
  hb->Click(dlg, ids::kSave);
  // Enter is tried as well, since it is the usual way to set off a dialog's default button.
  hb->PressEnter(dlg);
  EXPECT_TRUE(dlg.IsWindow());
  dlg.DestroyWindow();
}

// Does without the fixture: the application object creates the window itself, so the test only
// installs the backend and scripts the modal run.
TEST(TapeApp, RunsTheWindowOnceAndEnds) {
  auto& hb = ui::headless::InstallHeadless();
  CTapeApp app("tape.wav");
  std::string seen;
  hb.ScriptModal(res::kTapeDialog, [&](ui::Dialog& d) {
    // The cast is valid because the script is registered for the main window's dialog id, which
    // the application runs as a CTapeDlg.
    seen = static_cast<CTapeDlg&>(d).commandLine();
    hb.PressEscape(d);
  });
  // The result is false after a normal run too: the whole session takes place inside this call, as
  // in an MFC application built on a modal dialog.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(hb.modalRuns, std::vector<int>{res::kTapeDialog});
  EXPECT_EQ(seen, "tape.wav");
  ASSERT_EQ(hb.posted.size(), 1u);
  EXPECT_EQ(hb.posted[0].message, res::kOpenCommandLineMessage);
  EXPECT_EQ(Ledger().Count(), 0u);
}

// The program name is dropped and the rest joined with single blanks. Quotes are added only around
// an argument that contains a blank, so a path such as /tapes/my tape.wav stays recognisable as
// one argument.
TEST(TapeApp, JoinsArgumentsQuotingThoseWithBlanks) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  };
  const Case cases[] = {
      {{"bitloom"}, ""},
      {{"bitloom", "a.wav"}, "a.wav"},
      {{"bitloom", "/tapes/my tape.wav"}, "\"/tapes/my tape.wav\""},
      {{"bitloom", "a.wav", "more"}, "a.wav more"},
  };
  for (const Case& c : cases) {
    // The vectors have no terminating null pointer, so the function must rely on the count alone.
    EXPECT_EQ(CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
  }
}

}  // namespace
}  // namespace bitloom
