// The main window on the headless backend: its start state, the about box,
// and shutdown with the ledger check.

#include <string>
#include <vector>

#include "res/deck_resources.h"
#include "tests/window/window_fixture.h"

namespace bitloom::test {
namespace {

using ui::headless::ControlState;
using ui::headless::HeadlessBackend;

// Each test here makes its own windows.
class TapeDlgTest : public WindowTest {
 protected:
  // Set in the constructor because GoogleTest calls SetUp only after construction, so the flag
  // already holds its value by then.
  TapeDlgTest() { createWindow = false; }

  // What a user can see of every control.
  static std::string Snapshot(HeadlessBackend& b, const ui::Dialog& d) {
    // Packs the state into one string so that a before and after comparison takes a single
    // EXPECT_EQ. An enabled, unchecked control with id 5, text "Open", selection -1, scroll
    // position 0 and no image set becomes "|5:Openeo-100". The string is meant to be compared
    // whole, not parsed.
    std::string s = d.GetWindowText();
    for (const ControlState* c : b.Controls(d)) {
      // imageSets counts how often an image was set, so even a redraw that yields the same picture
      // changes the snapshot.
      s += "|" + std::to_string(c->tmpl->id) + ":" + c->text + (c->enabled ? "e" : "d") +
           (c->checked ? "x" : "o") + std::to_string(c->selection) + std::to_string(c->scrollPos) +
           std::to_string(c->imageSets);
      for (const std::string& item : c->items) s += "," + item;
    }
    return s;
  }
};

TEST_F(TapeDlgTest, StartsWithTheEmptyViewAndPostsOnlyWhenAFileIsNamed) {
  // The second argument is quoted and holds a blank. Neither pass loads a recording: creating the
  // window at most posts a message, so the checks on the empty view hold for both.
  for (const char* arg : {"", "\"/tapes/my tape.wav\""}) {
    SCOPED_TRACE(arg);
    // The backend outlives each pass, and the checks below count tooltips and posted messages from
    // zero. Without clearing, the second pass would also see those of the first.
    hb->posted.clear();
    hb->tooltips.clear();
    commandLine = arg;
    CTapeDlg window(commandLine);
    ASSERT_TRUE(window.Create());

    EXPECT_EQ(window.GetWindowText(), "Bitloom");
    EXPECT_EQ(hb->Icon(window), &res::AppIcon());
    const auto& selector = hb->Control(window, ids::kFileSelector);
    EXPECT_EQ(selector.items, std::vector<std::string>{"none"});
    EXPECT_EQ(selector.selection, 0);
    const auto& zoom = hb->Control(window, ids::kZoom);
    EXPECT_EQ(zoom.items, std::vector<std::string>{"All"});
    EXPECT_EQ(zoom.selection, 0);
    const auto& list = hb->Control(window, ids::kContentList);
    EXPECT_EQ(list.items, std::vector<std::string>{"<no data>"});
    EXPECT_TRUE(list.listFont);
    // "<no data>" is nine characters at 8 pixels each, plus 4 pixels: 76.
    EXPECT_EQ(list.horizontalExtent, 8 * 9 + 4);
    EXPECT_EQ(window.listCharWidth(), 8u);
    EXPECT_EQ(window.listWidthChars(), 9u);
    EXPECT_EQ(hb->Control(window, ids::kViewTabs).items, std::vector<std::string>{"---"});
    EXPECT_EQ(window.GetTabControl(ids::kViewTabs).Count(), 1);
    EXPECT_TRUE(hb->Control(window, ids::kLevels).checked);
    EXPECT_FALSE(hb->Control(window, ids::kFilter).checked);
    // The scroll bar is off because the zoom is "All", where the whole recording is in view; it
    // comes on once a ratio is selected.
    for (int off : {ids::kSave, ids::kRename, ids::kWaveScroll})
      EXPECT_FALSE(hb->Control(window, off).enabled) << off;
    // The jump buttons start enabled even though no file is selected yet; selecting a file is what
    // sets the data and problem buttons by its positions.
    for (int on : {ids::kOpen, ids::kClose, ids::kGotoHeader, ids::kGotoData, ids::kGotoProblem,
                   ids::kGotoEnd, ids::kFocusEdit, ids::kFileSpin, ids::kZoomSpin})
      EXPECT_TRUE(hb->Control(window, on).enabled) << on;
    for (int status : {ids::kStatusOk, ids::kStatusSpeed, ids::kStatusKind})
      EXPECT_EQ(hb->Control(window, status).text, "") << status;
    EXPECT_EQ(hb->Control(window, ids::kOpen).text, "&Open");
    EXPECT_EQ(hb->Control(window, ids::kClose).text, "Close (ESC)");

    // The strip shows bitmap 129 at its own size, inside the control.
    const auto& strip = hb->Control(window, ids::kWaveStrip);
    // The form of std::equal with both end iterators also fails when the lengths differ, so this
    // checks the size of the image as well as its bytes.
    EXPECT_TRUE(std::equal(strip.image.begin(), strip.image.end(), res::CanvasBitmap().begin(),
                           res::CanvasBitmap().end()));
    EXPECT_GE(strip.geometry.width, kWaveWidth);
    EXPECT_GE(strip.geometry.height, kWaveHeight);
    // The canvas copy is the program's own block, recorded under its field.
    ASSERT_TRUE(window.canvasDib());
    // A different address with the same size shows that the window holds a copy and does not point
    // into the resource.
    EXPECT_NE(window.canvasDib().data(), res::CanvasBitmap().data());
    EXPECT_EQ(window.canvasDib().size(), res::CanvasBitmap().size());
    EXPECT_EQ(Ledger().OwnerOf(window.canvasDib().data()), &window.canvasDib());
    // The canvas is the only block held before a load. In the second pass this also shows that the
    // first window gave its canvas back.
    EXPECT_EQ(Ledger().Count(), 1u);
    EXPECT_EQ(window.wavPath(), "");
    EXPECT_EQ(window.recording().sampleCount, 0u);
    EXPECT_EQ(window.currentFile(), nullptr);

    const auto& menu = hb->SystemMenu(window);
    // The tape deck's Record and Play come after the rescue switch.
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[3].command, res::kRecordCommand);
    EXPECT_EQ(menu[3].text, "Record...\tF5");
    EXPECT_EQ(menu[4].command, res::kPlayCommand);
    EXPECT_EQ(menu[4].text, "Play...\tF6");
    EXPECT_EQ(menu[0].text, "");
    EXPECT_EQ(menu[1].command, res::kAboutCommand);
    EXPECT_EQ(menu[1].text, "&About Bitloom...");
    EXPECT_FALSE(menu[1].checkable);
    EXPECT_EQ(menu[2].command, res::kRescueCommand);
    EXPECT_EQ(menu[2].text, "Rescue decoding");
    EXPECT_TRUE(menu[2].checkable);
    EXPECT_FALSE(menu[2].checked);

    // The 21 tooltips, in order, each on its own control.
    const auto expected = res::TapeDialogToolTips();
    // An assertion, not an expectation, because the loop indexes both lists by the same i and must
    // not run past the shorter one.
    ASSERT_EQ(hb->tooltips.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(hb->tooltips[i].controlId, expected[i].control) << i;
      EXPECT_EQ(hb->tooltips[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(hb->tooltips[0].text, "load a wav file");
    EXPECT_EQ(hb->tooltips[20].text, "decoded data");
    EXPECT_EQ(hb->Control(window, ids::kWaveStrip).tooltip, "");

    if (commandLine.empty()) {
      EXPECT_TRUE(hb->posted.empty());
    } else {
      ASSERT_EQ(hb->posted.size(), 1u);
      EXPECT_EQ(hb->posted[0].target, &window);
      // The bare number pins the value itself; the application test further down checks the same
      // post through its resource constant.
      EXPECT_EQ(hb->posted[0].message, 2024u);
    }
    EXPECT_TRUE(hb->messageBoxes.empty());
    window.DestroyWindow();
  }
}

TEST_F(TapeDlgTest, AboutBoxOpensFromTheSystemMenuAndLeavesTheWindowAsItWas) {
  CTapeDlg window(commandLine);
  ASSERT_TRUE(window.Create());
  const std::string before = Snapshot(*hb, window);

  std::vector<std::string> lines;
  // The script plays the user while the box is open. The texts are copied into lines because they
  // are checked after the box has closed.
  hb->ScriptModal(res::kAboutDialog, [&](ui::Dialog& about) {
    EXPECT_EQ(about.GetWindowText(), "About Bitloom");
    EXPECT_EQ(about.Owner(), &window);
    for (const ControlState* c : hb->Controls(about)) {
      if (c->tmpl->kind == ui::ControlKind::StaticText) lines.push_back(c->text);
    }
    hb->Click(about, res::about::kOk);
  });
  hb->ChooseSystemMenu(window, res::kAboutCommand | 0x3);  // the low four bits carry flags
  hb->ChooseSystemMenu(window, 0xF020);                    // minimise: not ours
  // One run for two menu commands: the flagged About command was recognised despite its low bits,
  // and the minimise command opened nothing.
  EXPECT_EQ(hb->modalRuns, std::vector<int>{res::kAboutDialog});
  ASSERT_FALSE(lines.empty());
  // rfind with start position 0 can match only at the front, so this is a prefix test. The version
  // number after it is free to change.
  EXPECT_EQ(lines[0].rfind("Bitloom Version ", 0), 0u) << lines[0];
  EXPECT_EQ(Snapshot(*hb, window), before);
  EXPECT_TRUE(window.IsWindow());
  window.DestroyWindow();
}

// Uses the fixture's own window, dlg, unlike the tests that build theirs. The switch is tried
// first with no file loaded, then with three, because only the second case has something to decode
// again.
TEST_F(WindowTest, RescueDecodingReloadsTheRecordingWithTheOtherDecoder) {
  // Off before anything is loaded: only the check changes.
  hb->ChooseSystemMenu(*dlg, res::kRescueCommand);
  EXPECT_TRUE(dlg->rescueDecoding());
  EXPECT_TRUE(hb->SystemMenu(*dlg)[2].checked);
  EXPECT_TRUE(dlg->files().empty());
  // Switched back off so that the load below starts with the Rules decoder.
  hb->ChooseSystemMenu(*dlg, res::kRescueCommand);
  EXPECT_FALSE(dlg->rescueDecoding());

  Drop(WriteSample());
  ASSERT_EQ(dlg->files().size(), 3u);
  EXPECT_EQ(dlg->files().head()->decoder, DecoderKind::Rules);
  // A copy taken before the switch, so the check after the reload compares against the old path.
  const std::string path = dlg->wavPath();
  hb->ChooseSystemMenu(*dlg, res::kRescueCommand);
  EXPECT_TRUE(hb->SystemMenu(*dlg)[2].checked);
  EXPECT_EQ(dlg->wavPath(), path);
  ASSERT_EQ(dlg->files().size(), 3u);
  // Walks the whole list, since the switch has to reach each record and not just the selected one.
  for (const TapeFile* f = dlg->files().head(); f; f = f->next.get()) {
    EXPECT_EQ(f->decoder, DecoderKind::Rescue);
    EXPECT_EQ(f->ok, 1);
  }
  EXPECT_EQ(dlg->currentFile(), dlg->files().head());
  EXPECT_EQ(hb->Control(*dlg, ids::kFileSelector).items.size(), 3u);
  // The decoder in use shows in the title and closes the analysis.
  const std::string plainTitle = "Bitloom - " + std::filesystem::path(path).filename().string();
  EXPECT_EQ(dlg->GetWindowText(), plainTitle + " (rescue)");
  EXPECT_EQ(hb->Control(*dlg, ids::kContentList).items.back(), "read by the rescue decoder");
  hb->ChooseSystemMenu(*dlg, res::kRescueCommand);
  EXPECT_EQ(dlg->files().head()->decoder, DecoderKind::Rules);
  EXPECT_EQ(dlg->GetWindowText(), plainTitle);
  EXPECT_EQ(hb->Control(*dlg, ids::kContentList).items.back(), "all ok");
}

TEST(TapeApp, ARescueFlagFirstStartsTheWindowWithTheRescueDecoder) {
  const char* plain[] = {"bitloom", "tape one.wav"};
  const char* rescue[] = {"bitloom", "--rescue", "tape one.wav"};
  EXPECT_FALSE(RescueFlagInArguments(2, plain));
  EXPECT_EQ(CommandLineFromArguments(2, plain), "\"tape one.wav\"");
  EXPECT_TRUE(RescueFlagInArguments(3, rescue));
  EXPECT_EQ(CommandLineFromArguments(3, rescue), "\"tape one.wav\"");
}

TEST(TapeApp, ASpeedBeforeThePathSaysHowTapesAndTextAreRead) {
  struct Case {
    std::vector<const char*> argv;
    std::optional<TapeSpeed> speed;
    bool rescue;
    const char* line;
  };
  // The three functions each read argv on their own and must agree on where the options end and
  // the path begins. With "--rescue --speed L2 a.cas" they give L2, true and "a.cas". With
  // "--speed HI a.cas" the speed is not accepted, so the path already begins at "--speed" and the
  // line keeps all three words.
  const Case cases[] = {
      {{"bitloom", "--speed", "L1", "a.cas"}, TapeSpeed::L1, false, "a.cas"},
      {{"bitloom", "--rescue", "--speed", "L2", "a.cas"}, TapeSpeed::L2, true, "a.cas"},
      {{"bitloom", "--speed", "L2", "--rescue", "a.cas"}, TapeSpeed::L2, true, "a.cas"},
      // Anything but the exact options is the path, as it was.
      {{"bitloom", "--speed", "HI", "a.cas"}, std::nullopt, false, "--speed HI a.cas"},
      {{"bitloom", "a.cas", "--speed", "L1"}, std::nullopt, false, "a.cas --speed L1"},
  };
  for (const Case& c : cases) {
    const int argc = static_cast<int>(c.argv.size());
    EXPECT_EQ(SpeedInArguments(argc, c.argv.data()), c.speed);
    EXPECT_EQ(RescueFlagInArguments(argc, c.argv.data()), c.rescue);
    EXPECT_EQ(CommandLineFromArguments(argc, c.argv.data()), c.line);
  }
}

TEST_F(TapeDlgTest, CloseEscapeAndTheCloseBoxEndTheRunAndLeaveTheLedgerEmpty) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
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
  const std::string sample = WriteSample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTapeDlg window(commandLine);
    std::size_t heldWhileOpen = 0;
    hb->ScriptModal(res::kTapeDialog, [&](ui::Dialog&) {
      if (c.load) hb->DropFiles(window, {sample});
      // Counted inside the script, while the window still holds its blocks; after RunModal there
      // is nothing left to count. The sum expected below is 1 without a load and 1 + 2 + 9 + 1 =
      // 13 with one.
      heldWhileOpen = Ledger().Count();
      c.close(*hb, window);
    });
    EXPECT_EQ(window.RunModal(), ui::kIdCancel);
    // The canvas; the samples and their summary; three records with their raw
    // bytes and the bytes' positions, the high-speed one with its framed bytes too.
    EXPECT_EQ(heldWhileOpen, c.load ? 1u + 2u + 3u * 3u + 1u : 1u);
    // The window object is still in scope here, so the blocks must have been released by the
    // shutdown within RunModal and not by the destructor.
    EXPECT_EQ(Ledger().Count(), 0u);
    EXPECT_TRUE(hb->messageBoxes.empty());
    EXPECT_FALSE(window.canvasDib());
    EXPECT_FALSE(window.waveBitmap());
    EXPECT_TRUE(window.files().empty());
    EXPECT_FALSE(window.recording().loaded());
    EXPECT_FALSE(window.IsWindow());
  }
}

TEST_F(TapeDlgTest, ABlockLeftAtShutdownShowsTheLedgerBoxAndTheProgramStillEnds) {
  CTapeDlg window(commandLine);
  const int leaked = 0;
  hb->ScriptModal(res::kTapeDialog, [&](ui::Dialog& d) {
    // Only the two addresses are recorded; nothing is allocated. The entry is added while the
    // window is open so that the check at shutdown finds it.
    Ledger().Add(&commandLine, &leaked);
    hb->Click(d, ids::kClose);
  });
  EXPECT_EQ(window.RunModal(), ui::kIdCancel);
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(hb->messageBoxes[0].text, "memoryallocation error");
  EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom SORRY?");
  EXPECT_EQ(hb->messageBoxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(hb->messageBoxes[0].owner, nullptr);
  // The ledger is shared between tests, and a later one asserts that it starts empty. The entry is
  // taken out with the same owner and block it was added with.
  Ledger().Remove(&commandLine, &leaked);
}

TEST_F(TapeDlgTest, SaveButtonDoesNotCloseTheWindow) {
  CTapeDlg window(commandLine);
  ASSERT_TRUE(window.Create());
  // Save is disabled until there is something to save, and a click on a disabled button is not
  // carried out, so the test enables it by hand.
  window.GetButton(ids::kSave).Enable(true);
  hb->Click(window, ids::kSave);
  hb->PressEnter(window);
  EXPECT_TRUE(window.IsWindow());
  window.DestroyWindow();
}

TEST(TapeApp, RunsTheWindowOnceAndEnds) {
  auto& hb = ui::headless::InstallHeadless();
  // There is no fixture here, so the test installs the backend itself and first makes sure that
  // earlier tests left no entries, or the final count would prove nothing.
  ASSERT_EQ(Ledger().Count(), 0u);
  CTapeApp app("tape.wav");
  std::string seen;
  hb.ScriptModal(res::kTapeDialog, [&](ui::Dialog& d) {
    // The cast relies on the application running a CTapeDlg under this dialog id. The command line
    // is copied out because the window is gone when it is checked.
    seen = static_cast<CTapeDlg&>(d).commandLine();
    hb.PressEscape(d);
  });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(hb.modalRuns, std::vector<int>{res::kTapeDialog});
  EXPECT_EQ(seen, "tape.wav");
  ASSERT_EQ(hb.posted.size(), 1u);
  EXPECT_EQ(hb.posted[0].message, res::kOpenCommandLineMessage);
  EXPECT_EQ(Ledger().Count(), 0u);
}

TEST(TapeApp, JoinsArgumentsQuotingThoseWithBlanks) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  };
  // The program name is skipped, so argv with nothing else gives an empty line. Arguments are
  // joined by one blank, and quotes go only around an argument that itself contains a blank.
  const Case cases[] = {
      {{"bitloom"}, ""},
      {{"bitloom", "a.wav"}, "a.wav"},
      {{"bitloom", "/tapes/my tape.wav"}, "\"/tapes/my tape.wav\""},
      {{"bitloom", "a.wav", "more"}, "a.wav more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
  }
}

}  // namespace
}  // namespace bitloom::test
