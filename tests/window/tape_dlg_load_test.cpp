// The window's three ways of loading a recording and the sequence they share.

#include <algorithm>

#include "tests/window/window_fixture.h"
#include "view/wave_nav.h"
#include "view/zoom.h"
#include "window/load_flow.h"

namespace bitloom::test {
namespace {

// The closing box when a load finds no tape file: the Open button gives the longer text, while a
// drop and the command line share the short one.
constexpr const char* kViaOpen = "No TRS-80 tape header detected\nfragments are not supported";
constexpr const char* kViaDrop = "No header detected";

const std::vector<std::string> kSampleFiles = {"file 1", "file 2", "file 3"};
// The selector shows what each tape holds beside the name, which stays "file N".
const std::vector<std::string> kSampleEntries = {"file 1  'S' 6 lines", "file 2  'SAMPLE' entry 7000h",
                                                 "file 3  5 lines"};

// Tests disturb the view, load through one of the entry points, then call one of the two Expect
// helpers, which compare the window's controls with its data. An ASSERT inside a helper returns
// from the helper alone, so the calling test still runs on after it fails.
class LoadTest : public WindowTest {
 protected:
  // A state a load must reset: Filter checked, the bar enabled and moved.
  void DisturbView() {
    dlg->GetCheckBox(ids::kFilter).SetCheck(true);
    dlg->GetScrollBar(ids::kWaveScroll).Enable(true);
    // 1234 lies inside the bar's range of 0 to 32767. The failed-read test looks for this exact
    // number afterwards to prove that the thumb was left alone.
    dlg->GetScrollBar(ids::kWaveScroll).SetPos(1234);
  }
  // Takes the full path: the title must show its last part only, while wavPath() must keep all of
  // it. It holds for any input that carries the three sample tapes, whether a WAV or a .cas.
  void ExpectSampleLoaded(const std::string& path) {
    EXPECT_EQ(dlg->GetWindowText(), "Bitloom - " + std::string(NamePart(path)));
    EXPECT_EQ(dlg->wavPath(), path);
    EXPECT_EQ(C(ids::kFileSelector).items, kSampleEntries);
    EXPECT_EQ(C(ids::kFileSelector).selection, 0);
    // Must stop here on a wrong count, because the lines below dereference Nth(i) and head()
    // without a null check.
    ASSERT_EQ(dlg->files().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(dlg->files().Nth(i)->name, kSampleFiles[i]);
    EXPECT_EQ(dlg->currentFile(), dlg->files().head());
    EXPECT_TRUE(C(ids::kSave).enabled);
    EXPECT_TRUE(C(ids::kRename).enabled);
    EXPECT_EQ(C(ids::kZoom).items, ZoomListFor(dlg->recording().sampleCount));
    EXPECT_EQ(C(ids::kZoom).selection, 0);
    EXPECT_FALSE(C(ids::kFilter).checked);
    EXPECT_FALSE(C(ids::kWaveScroll).enabled);
    // The thumb stands for the focus, which selecting the first file moved.
    EXPECT_EQ(C(ids::kWaveScroll).scrollPos,
              ThumbForFocus(dlg->files().head()->dataPos, dlg->recording().sampleCount));
    EXPECT_EQ(C(ids::kWaveScroll).scrollMax, 32767);
    // Three status fields joined into one string: "OK", "L2" and "BAS" for the first sample, a
    // Level II BASIC program.
    EXPECT_EQ(C(ids::kStatusOk).text + C(ids::kStatusSpeed).text + C(ids::kStatusKind).text, "OKL2BAS");
    EXPECT_EQ(C(ids::kViewTabs).items, (std::vector<std::string>{"Binary", "Analysis", "Basic"}));
    EXPECT_EQ(dlg->focusSample(), dlg->files().head()->dataPos);
    EXPECT_EQ(C(ids::kFocusEdit).text, std::to_string(dlg->focusSample()));
    // The counter runs on for as long as the window lives, so a second load in the same window
    // leaves it higher; hence a lower bound and not an exact count.
    EXPECT_GE(C(ids::kWaveStrip).imageSets, 2);  // once as read, once for the file
  }
  // The state after a read that failed. Emptied lists are not blank: each keeps one placeholder
  // entry, and those are compared literally. The title is not checked here, since it still names
  // the file that was tried.
  void ExpectNothingLoaded() {
    EXPECT_EQ(dlg->wavPath(), "");
    EXPECT_FALSE(dlg->recording().loaded());
    EXPECT_EQ(dlg->recording().sampleCount, 0u);
    EXPECT_TRUE(dlg->files().empty());
    EXPECT_EQ(dlg->currentFile(), nullptr);
    EXPECT_EQ(C(ids::kFileSelector).items, std::vector<std::string>{"none"});
    EXPECT_FALSE(C(ids::kSave).enabled);
    EXPECT_FALSE(C(ids::kRename).enabled);
    EXPECT_EQ(C(ids::kViewTabs).items, std::vector<std::string>{"---"});
    EXPECT_EQ(C(ids::kContentList).items, std::vector<std::string>{"<no data>"});
  }
};

TEST_F(LoadTest, OpenShowsTheFileDialogAndLoadsTheChosenRecording) {
  const std::string path = WriteSample();
  DisturbView();
  // The answer has to be scripted before the click, because the dialog opens and closes while
  // Click runs.
  hb->AnswerFileDialog(path);
  ASSERT_TRUE(hb->Click(*dlg, ids::kOpen));

  ASSERT_EQ(hb->fileDialogs.size(), 1u);
  const ui::FileDialogOptions& o = hb->fileDialogs[0];
  EXPECT_EQ(o.owner, dlg.get());
  EXPECT_EQ(o.title, "Open (*.WAV)");
  // The first row gathers the patterns of the four typed rows below it, so a new input type has to
  // be added in both places.
  EXPECT_EQ(Filters(o), (FilterRows{{"Recordings, tapes and programs", "*.WAV;*.CAS;*.CMD;*.BAS;*.TXT"},
                                    {"Audio file (*.wav)", "*.WAV"},
                                    {"Cassette tape (*.cas)", "*.CAS"},
                                    {"Load module (*.cmd)", "*.CMD"},
                                    {"BASIC program (*.bas, *.txt)", "*.BAS;*.TXT"},
                                    {"All files (*.*)", "*.*"}}));
  EXPECT_EQ(o.filterIndex, 0);
  EXPECT_EQ(o.initialName, "");
  EXPECT_EQ(o.defaultExtension, "WAV");
  EXPECT_FALSE(o.mustExist);
  // GoogleTest evaluates the streamed part only when the check fails, so BoxTexts()[0] is not
  // reached while the list is empty.
  EXPECT_TRUE(hb->messageBoxes.empty()) << BoxTexts()[0];
  ExpectSampleLoaded(path);
}

TEST_F(LoadTest, CancellingOpenOrDroppingTwoFilesChangesNothing) {
  const std::string path = WriteSample();
  Drop(path);
  dlg->GetCheckBox(ids::kFilter).SetCheck(true);
  // Addresses are kept, not contents: reloading the same sample would give equal data, but the
  // same list head and sample buffer show that nothing was replaced.
  const TapeFile* head = dlg->files().head();
  const std::int16_t* samples = dlg->recording().samples.data();
  const int imageSets = C(ids::kWaveStrip).imageSets;

  // An empty answer stands for Cancel: no box appears and the loaded recording stays.
  hb->AnswerFileDialog(std::nullopt);
  hb->Click(*dlg, ids::kOpen);
  EXPECT_TRUE(hb->messageBoxes.empty());
  // The same path twice, and one that loads when dropped alone, so it is the number of names that
  // is refused and not the file.
  hb->DropFiles(*dlg, {path, path});
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(hb->messageBoxes[0].text, "Bitloom can accept\nonly one file at a time");
  EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom HOW?");
  EXPECT_EQ(hb->messageBoxes[0].icon, MessageIcon::Exclamation);

  EXPECT_EQ(dlg->files().head(), head);
  EXPECT_EQ(dlg->recording().samples.data(), samples);
  EXPECT_EQ(C(ids::kWaveStrip).imageSets, imageSets);
  EXPECT_TRUE(C(ids::kFilter).checked);
  EXPECT_EQ(C(ids::kFileSelector).items, kSampleEntries);
  EXPECT_EQ(dlg->GetWindowText(), "Bitloom - sample.wav");
}

TEST_F(LoadTest, ADroppedFileIsLoadedAndReplacesThePreviousRecording) {
  const std::string first = WriteSample("first.wav");
  const std::string second = WriteSample("second.wav");
  Drop(first);
  // Taken with the first sample loaded. The second has the same content and so holds as much;
  // anything left over from the first would raise the count.
  const std::size_t held = Ledger().Count();
  DisturbView();
  hb->DropFiles(*dlg, {second});
  EXPECT_TRUE(hb->messageBoxes.empty());
  ExpectSampleLoaded(second);
  EXPECT_EQ(Ledger().Count(), held);  // the first recording and its files were released
}

// The sample tapes as a .cas, through each entry point: the same three files
// as from their recording, the strip showing their clean recording.
TEST_F(LoadTest, ACasTapeLoadsThroughEveryEntryPointAsItsRecordingDoes) {
  std::vector<std::uint8_t> cas;
  // The tapes are laid end to end in table order, and the file list is later walked in that same
  // order.
  for (const SampleTape& tape : SampleTapes()) cas.insert(cas.end(), tape.raw.begin(), tape.raw.end());
  const std::string path = Write("tapes.cas", cas);
  // One window serves all three passes, so the second and third also replace an earlier load; the
  // view is disturbed anew each time so that each reset can be seen.
  for (const char* entry : {"open", "drop", "command line"}) {
    SCOPED_TRACE(entry);
    DisturbView();
    hb->messageBoxes.clear();
    // The loop variable is a C string; wrapping the literal in std::string compares the text and
    // not two pointers.
    if (entry == std::string("open")) {
      hb->AnswerFileDialog(path);
      hb->Click(*dlg, ids::kOpen);
    } else if (entry == std::string("drop")) {
      hb->DropFiles(*dlg, {path});
    } else {
      // The window reads this variable when OnOpenCommandLine runs, so it must be set first.
      commandLine = path;
      dlg->OnOpenCommandLine();
    }
    EXPECT_TRUE(hb->messageBoxes.empty()) << BoxTexts()[0];
    ExpectSampleLoaded(path);
    const TapeFile* f = dlg->files().head();
    // Walks the linked list beside the table. The null check stops the test before a missing file
    // is dereferenced; a surplus file was already ruled out by the count in ExpectSampleLoaded.
    for (const SampleTape& tape : SampleTapes()) {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(std::vector<std::uint8_t>(f->raw.begin(), f->raw.end()), tape.raw);
      EXPECT_LE(f->endPos, dlg->recording().sampleCount);
      f = f->next.get();
    }
  }
}

// `bitloom --speed L1` reads a .cas tape's low-speed files at Level I.
TEST_F(LoadTest, TheReadSpeedDecidesHowALowSpeedCasFileIsRead) {
  const std::vector<std::uint8_t> cas = SampleTapes().front().raw;  // Level II BASIC
  const std::string path = Write("one.cas", cas);
  hb->DropFiles(*dlg, {path});
  EXPECT_EQ(C(ids::kStatusSpeed).text + C(ids::kStatusKind).text, "L2BAS");
  // The speed acts on the next load, so the same file is dropped again. Its speed now shows as L1
  // while the raw bytes stay identical: the setting changes the reading, not the data.
  dlg->SetReadSpeed(TapeSpeed::L1);
  hb->DropFiles(*dlg, {path});
  EXPECT_EQ(C(ids::kStatusSpeed).text, "L1");
  ASSERT_EQ(dlg->files().size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(dlg->files().head()->raw.begin(), dlg->files().head()->raw.end()), cas);
  hb->messageBoxes.clear();
}

// A load module without a transfer record opens, and a box says what it lacks.
TEST_F(LoadTest, ALoadModuleWithoutEntryOpensAndSaysSo) {
  const std::string path = Write("noentry.cmd", {0x01, 0x03, 0x00, 0x60, 0xC9});
  hb->DropFiles(*dlg, {path});
  // This box is a notice and not a refusal: the file is still loaded as an L2 SYSTEM tape and can
  // be saved.
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(
      hb->messageBoxes[0].text,
      path +
          "\nThe /CMD load module has no transfer record: the SYSTEM tape made of it has no entry address");
  EXPECT_EQ(hb->messageBoxes[0].icon, MessageIcon::Exclamation);
  hb->messageBoxes.clear();
  ASSERT_EQ(dlg->files().size(), 1u);
  EXPECT_EQ(C(ids::kStatusSpeed).text + C(ids::kStatusKind).text, "L2SYS");
  EXPECT_TRUE(C(ids::kSave).enabled);
}

// Not a WAV, opened and dropped: the reader's box, then the entry point's.
TEST_F(LoadTest, AFileThatIsNotAWavGivesTheReadersBoxThenTheNoFileBox) {
  const std::string text = Write("notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  struct Case {
    const char* entry;
    const char* noFile;
  };
  for (const Case c : {Case{"open", kViaOpen}, Case{"drop", kViaDrop}, Case{"command line", kViaDrop}}) {
    SCOPED_TRACE(c.entry);
    // A good recording goes in first, so that the empty state below proves the failed read cleared
    // it. DisturbView must follow, because a successful load would reset Filter and the bar again.
    Drop(WriteSample());
    DisturbView();
    hb->messageBoxes.clear();
    const std::string entry = c.entry;
    if (entry == "open") {
      hb->AnswerFileDialog(text);
      hb->Click(*dlg, ids::kOpen);
    } else if (entry == "drop") {
      hb->DropFiles(*dlg, {text});
    } else {
      commandLine = text;
      dlg->OnOpenCommandLine();
    }
    ASSERT_EQ(hb->messageBoxes.size(), 2u);
    EXPECT_EQ(hb->messageBoxes[0].text,
              text +
                  "\nIs not a proper WAV file!\nDoesn't start with RIFF.\nNor is it a "
                  ".cas tape, a /CMD load module, a tokenised BASIC file (FFh and the "
                  "program) or a BASIC text (numbered lines).");
    EXPECT_EQ(hb->messageBoxes[1].text, c.noFile);
    EXPECT_EQ(hb->messageBoxes[1].title, "Bitloom WHAT?");
    EXPECT_EQ(hb->messageBoxes[1].icon, MessageIcon::Exclamation);
    // The title changes to the refused file even though wavPath() ends up empty.
    EXPECT_EQ(dlg->GetWindowText(), "Bitloom - notes.txt");
    ExpectNothingLoaded();
    // A failed read leaves Filter and the bar as they were.
    EXPECT_TRUE(C(ids::kFilter).checked);
    EXPECT_TRUE(C(ids::kWaveScroll).enabled);
    EXPECT_EQ(C(ids::kWaveScroll).scrollPos, 1234);
  }
}

TEST_F(LoadTest, TheCommandLineNamesTheFileQuotedUnquotedOrByAPattern) {
  std::filesystem::create_directories(dir / "my tapes");
  const std::string spaced = WriteSample("my tapes/side a.wav");
  const std::string plain = WriteSample("plain.wav");
  // B2 is written before B1, so picking by order of creation would give the wrong file. The
  // upper-case names also show that the pattern b*.wav matches without regard to case.
  WriteSample("B2.WAV");
  WriteSample("B1.WAV");
  const std::string d = dir.string() + "/";
  struct Case {
    std::string commandLine;
    std::string path;
    std::string title;
  };
  const Case cases[] = {
      {"\"" + spaced + "\"", spaced, "Bitloom - side a.wav"},
      {"\"" + spaced, spaced, "Bitloom - side a.wav"},  // no closing quote: to the end
      {plain + " more text", plain, "Bitloom - plain.wav"},
      {d + "b*.wav", d + "B1.WAV", "Bitloom - B1.WAV"},  // the first match, as the file system spells it
      {d + "pl?in.wav", d + "plain.wav", "Bitloom - plain.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    commandLine = c.commandLine;
    dlg->OnOpenCommandLine();
    EXPECT_TRUE(hb->messageBoxes.empty());
    // A name that was found must not end the program; the next test covers the names that do.
    EXPECT_TRUE(hb->exitStatuses.empty());
    EXPECT_EQ(dlg->GetWindowText(), c.title);
    EXPECT_EQ(dlg->wavPath(), c.path);
    EXPECT_EQ(C(ids::kFileSelector).items, kSampleEntries);
  }
}

TEST_F(LoadTest, ACommandLineNameThatMatchesNothingOrIsTooLongEndsTheProgramWithStatus1) {
  const std::string missing = (dir / "nothing*.wav").string();
  // 305 characters: the slash, 300 letters and ".wav". No such file exists, yet the length message
  // is expected and not the opening error.
  const std::string tooLong = "/" + std::string(300, 'a') + ".wav";
  struct Case {
    std::string commandLine;
    std::string text;
  };
  // The first message must quote the pattern without " extra": an unquoted name ends at the space.
  const Case cases[] = {
      {missing + " extra", "Error opening file\n" + missing},
      {tooLong, "The file name is too long\n" + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    hb->messageBoxes.clear();
    hb->exitStatuses.clear();
    commandLine = c.commandLine;
    dlg->OnOpenCommandLine();
    ASSERT_EQ(hb->messageBoxes.size(), 1u);
    EXPECT_EQ(hb->messageBoxes[0].text, c.text);
    EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom WHAT?");
    // The harness records the exit request and lets the call return, which is why both cases can
    // run in one test.
    EXPECT_EQ(hb->exitStatuses, std::vector<int>{1});
    EXPECT_EQ(dlg->GetWindowText(), "Bitloom");  // nothing was loaded
    EXPECT_EQ(dlg->wavPath(), "");
  }
}

TEST_F(LoadTest, ThePostedStartMessageOpensTheCommandLineFile) {
  const std::string path = WriteSample();
  // The fixture's window must go first: the assignment below builds the new dialog before it
  // deletes the old one.
  dlg->DestroyWindow();
  commandLine = path;
  dlg = std::make_unique<CTapeDlg>(commandLine);
  ASSERT_TRUE(dlg->Create());
  EXPECT_EQ(dlg->GetWindowText(), "Bitloom");  // not before the window runs
  // Create only posts the start message; the file is loaded once the queue is run.
  hb->PumpMessages();
  ExpectSampleLoaded(path);
}

TEST_F(LoadTest, TheZoomListFitsTheRecordingsLength) {
  struct Case {
    std::uint32_t samples;
    std::vector<std::string> zoom;
  };
  // Divided by 450 in whole numbers, the lengths give 0, 2, 6 and 1001. After "All", the list
  // starts at the largest step below that quotient: 5:1 for 6 and 1k:1 for 1001, while 1349 gives
  // 2 and so lacks 2:1. The 1:1 entry stays even for an empty recording.
  const Case cases[] = {
      {0, {"All", "1:1"}},
      {1349, {"All", "1:1"}},
      {2700, {"All", "5:1", "2:1", "1:1"}},
      {450 * 1001, {"All", "1k:1", "100:1", "50:1", "10:1", "5:1", "2:1", "1:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    RecordingBuilder b;
    b.Noise(c.samples, 50);
    std::vector<std::uint8_t> wav = b.ToWav(8, 1);
    if (c.samples == 0) {
      // A fact chunk between fmt and an empty data chunk: a RIFF form with no frames.
      const std::uint8_t pad[] = {'f', 'a', 'c', 't', 4, 0, 0, 0, 0, 0, 0, 0};
      // Offset 36 is where the fmt chunk ends: 12 bytes of RIFF header and 24 of fmt.
      wav.insert(wav.begin() + 36, std::begin(pad), std::end(pad));
      // The RIFF size counts the file less its first 8 bytes: 44 + 12 - 8 = 48. That fits the low
      // byte, so the other three can stay zero.
      wav[4] = static_cast<std::uint8_t>(wav.size() - 8);
    }
    const int imageSets = C(ids::kWaveStrip).imageSets;
    hb->DropFiles(*dlg, {Write("z.wav", wav)});
    EXPECT_GT(C(ids::kWaveStrip).imageSets, imageSets);
    // No tape file in noise: only the no-file box, and the strip was drawn.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kViaDrop});
    hb->messageBoxes.clear();
    EXPECT_EQ(dlg->recording().sampleCount, c.samples);
    EXPECT_EQ(C(ids::kZoom).items, c.zoom);
    EXPECT_EQ(C(ids::kZoom).selection, 0);
    // Unlike a failed read, a recording without tape files stays loaded and keeps its path.
    EXPECT_FALSE(dlg->wavPath().empty());
  }
}

// Broken or unusual input in the window: a clear message, no crash.
TEST_F(LoadTest, BrokenInputGivesAClearMessageAndTheWindowCarriesOn) {
  std::vector<std::uint8_t> header = RecordingBuilder().Noise(100, 50).ToWav(16, 1);
  // The length fields still announce the samples that were cut off.
  header.resize(44);  // the header alone
  std::vector<std::uint8_t> huge = RecordingBuilder().Noise(100, 50).ToWav(16, 1);
  // Bytes 40 to 43 hold the data chunk's length, here F0F0F0F0h or 4,042,322,160, against the 200
  // bytes really present.
  for (int i = 0; i < 4; ++i) huge[40 + i] = 0xF0;  // data length near 4 GiB
  std::filesystem::create_directories(dir / "folder.wav");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"only a header", Write("header.wav", header)},
      {"huge data length", Write("huge.wav", huge)},
      {"a directory", (dir / "folder.wav").string()},
      {"missing", (dir / "gone.wav").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hb->messageBoxes.clear();
    hb->DropFiles(*dlg, {c.path});
    ASSERT_GE(hb->messageBoxes.size(), 1u);
    EXPECT_EQ(hb->messageBoxes.back().text, kViaDrop);
    // Two boxes mean that the read itself failed, so the first must name the file and nothing may
    // stay loaded. A single box means the input was read but held no tape file, and then the state
    // is left unchecked.
    if (hb->messageBoxes.size() == 2) {
      EXPECT_NE(hb->messageBoxes[0].text.find(c.path), std::string::npos) << hb->messageBoxes[0].text;
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(hb->messageBoxes[0].title.rfind("Bitloom ", 0), 0u);
      ExpectNothingLoaded();
    }
    EXPECT_EQ(dlg->GetWindowText(), "Bitloom - " + std::string(NamePart(c.path)));
  }
  // A name in any script loads like any other.
  const std::string accented = WriteSample(
      "b\xC3\xA4nd \xE2\x84\x96"
      "1.wav");
  hb->messageBoxes.clear();
  // The window that has just taken four bad inputs must load this one completely.
  hb->DropFiles(*dlg, {accented});
  EXPECT_TRUE(hb->messageBoxes.empty());
  ExpectSampleLoaded(accented);
}

}  // namespace
}  // namespace bitloom::test
