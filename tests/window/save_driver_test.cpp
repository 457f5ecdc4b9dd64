// The save driver behind the main window's Save button, on the headless
// backend: preselection, both cancels, the file dialog it asks, the proposed
// names, what lands in the file, and failures that must leave an existing
// file as it was and reach the user as a box of the main window.

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/native_path.h"
#include "save/clean_wav.h"
#include "tests/window/window_fixture.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

namespace fs = std::filesystem;

// Returns the bytes of `head` followed by `fill` copies of `value`.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> head, std::size_t fill,
                                std::uint8_t value) {
  std::vector<std::uint8_t> v(head);
  v.insert(v.end(), fill, value);
  return v;
}

// A Level II BASIC program and a high-speed SYSTEM tape as they sit in `raw`;
// the program with the ROM's leader, which its .cas keeps as it is.
const std::vector<std::uint8_t> kBasicRaw = [] {
  // Round brackets matter here: they ask for 255 zero bytes, where braces would make a vector of
  // just the two values 255 and 0. With the 5 head bytes and 40 fill bytes added below, the tape
  // is 300 bytes long.
  std::vector<std::uint8_t> v(255, 0x00);
  const std::vector<std::uint8_t> rest = Bytes({0xA5, 0xD3, 0xD3, 0xD3, 0x41}, 40, 0x20);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}();
// Builds 256 + 1 + 5 = 262 bytes, a length the back-to-back CAS test relies on being different
// from that of kBasicRaw.
std::vector<std::uint8_t> HiSystemRaw() {
  std::vector<std::uint8_t> v(256, 0x55);
  v.push_back(0x7F);
  v.insert(v.end(), {0xB2, 0x80, 0x40, 0x20, 0x10});
  return v;
}

// Binary mode keeps line-end bytes as they are on every system. A file that can't be opened reads
// as an empty vector, so a missing target shows up as a mismatch and not as an error here.
std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first: 26 00 00 00 in hex gives 38. The top byte is widened to unsigned
// before its shift, because as an int a value of 0x80 or more would run into the sign bit. Nothing
// checks the range, so the caller must know that `at + 4` bytes exist.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class SaveDriverTest : public WindowTest {
 protected:
  // Lists the names directly in `dir`, folders included, so a leftover temporary file would
  // appear. The iteration order is unspecified, so compare the result only with an empty list or a
  // single name, or sort it first.
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(SaveDriverTest, AsksForTheTargetInTheSaveDialogWithTheFilterOfTheChosenKind) {
  Open({File(L2, Basic), File(HI, System)});
  for (bool wav : {false, true}) {
    SCOPED_TRACE(wav ? "WAV" : "CAS");
    // Dropped in each round so that the count of one below speaks for this save alone.
    hb->fileDialogs.clear();
    Save({}, wav, nullptr, std::nullopt);
    ASSERT_EQ(hb->fileDialogs.size(), 1u);
    const ui::FileDialogOptions& o = hb->fileDialogs[0];
    EXPECT_EQ(o.owner, dlg.get());
    EXPECT_EQ(o.title, "Open (file to save to)");
    // The rows and their order are the same for both kinds; only the zero-based filterIndex
    // checked next moves.
    EXPECT_EQ(Filters(o), (FilterRows{{"emulator cassette file (*.cas)", "*.CAS"},
                                      {"audio file (*.wav)", "*.WAV"},
                                      {"any file (*.*)", "*.*"}}));
    EXPECT_EQ(o.filterIndex, wav ? 1 : 0);  // the filter of the chosen kind
    EXPECT_EQ(o.defaultExtension, "");
    EXPECT_FALSE(o.mustExist);
    EXPECT_TRUE(o.hideReadOnly);
    EXPECT_EQ(o.mode, ui::FileDialogMode::Save);
    EXPECT_TRUE(o.confirmOverwrite);
    EXPECT_EQ(o.initialName, wav ? "file 1.bas.l2.wav" : "file 1.bas.l2.cas");
  }
  EXPECT_TRUE(DirEntries().empty());
  EXPECT_TRUE(savedBoxes.empty());
}

TEST_F(SaveDriverTest, StartsBesideTheRecordingThenWhereTheLastSaveWentAndSaysWhatItWrote) {
  Open({File(L2, Basic, true, "", kBasicRaw), File(HI, System, true, "", HiSystemRaw())});
  // This test never creates `tapes`, so the starting folder must come from the text of the
  // recording's path.
  TapeDlgAccess::SetWavPath(*dlg, (dir / "tapes" / "side a.wav").string());
  Save({}, false, nullptr, std::nullopt);  // cancelled
  EXPECT_EQ(hb->fileDialogs.back().initialDirectory, (dir / "tapes").string());

  fs::create_directories(dir / "out");
  const fs::path first = dir / "out" / "one.cas";
  // This save succeeds, so from here on its folder takes the place of the recording's; the dialog
  // of the next save shows it.
  Save({}, false, nullptr, first.string());
  ASSERT_EQ(savedBoxes.size(), 1u);
  EXPECT_EQ(savedBoxes[0].owner, dlg.get());
  EXPECT_EQ(savedBoxes[0].icon, MessageIcon::Information);
  EXPECT_EQ(savedBoxes[0].text, "Saved file 1 as a CAS file of " + std::to_string(kBasicRaw.size()) +
                                    " bytes to\n" + first.string());

  Save({0, 1}, true, "0", (dir / "out" / "both.wav").string());
  EXPECT_EQ(hb->fileDialogs.back().initialDirectory, (dir / "out").string());
  ASSERT_EQ(savedBoxes.size(), 2u);
  EXPECT_EQ(savedBoxes[1].text, "Saved 2 files as a clean WAV of " +
                                    std::to_string(fs::file_size(dir / "out" / "both.wav")) + " bytes to\n" +
                                    (dir / "out" / "both.wav").string());

  // Replacing a file asks first; refused, the dialog asks again and nothing is written.
  hb->AnswerOverwrite(false);
  Save({}, false, nullptr, first.string());
  // The two saves before this one went to names that did not exist yet, so the list holds just
  // this prompt. The count of boxes stays at two because a refused save reports nothing.
  EXPECT_EQ(hb->overwritePrompts, std::vector<std::string>{first.string()});
  EXPECT_EQ(savedBoxes.size(), 2u);
  EXPECT_EQ(ReadAll(first), kBasicRaw);
}

// Paths are UTF-8 text on every system: a folder named outside ASCII is
// where the dialog starts, and the box gives the size of what was written.
TEST_F(SaveDriverTest, FoldersOutsideAsciiAreKeptAsTheyAreNamed) {
  Open({File(L2, Basic, true, "", kBasicRaw)});
  // The name is spelled out as UTF-8 bytes, with sequences of two and three bytes, so the test
  // does not depend on the encoding the compiler assumes for the source.
  const std::string tapes = Utf8Path(dir) + "/B\xC3\xA4nder \xE2\x80\x94 \xE6\xB5\x8B";
  fs::create_directories(NativePath(tapes));
  TapeDlgAccess::SetWavPath(*dlg, tapes + "/\xC3\xBC.wav");
  const std::string target = tapes + "/\xC3\xA9.cas";
  Save({}, false, nullptr, target);
  // Compared as paths and not as text, since Windows accepts both slashes as separators and the
  // two spellings would differ as strings.
  EXPECT_EQ(NativePath(hb->fileDialogs.back().initialDirectory), NativePath(tapes));
  ASSERT_EQ(savedBoxes.size(), 1u);
  EXPECT_EQ(savedBoxes[0].text,
            "Saved file 1 as a CAS file of " + std::to_string(kBasicRaw.size()) + " bytes to\n" + target);
  EXPECT_EQ(ReadAll(NativePath(target)), kBasicRaw);
}

// `shown` is the file on display when Save is pressed and `entries` the selection made in the
// setup dialog. Empty `entries` leave the preselected file, which is the shown one. Both count
// from 0, while the names proposed count from 1: index 1 gives "file 2".
struct NameCase {
  const char* label;
  std::vector<FileRow> files;
  int shown;
  std::vector<int> entries;
  bool wav;
  std::string proposed;
};

// Must stay above kNameCases, which copies it: objects in one source file are initialised in the
// order they are written.
const std::string kLongName(255, 'n');

// In the last row the tail "(bad).sys.hi.wav" takes 16 characters, so of the 255 letters 259 - 16
// = 243 remain and the whole comes to 259.
const NameCase kNameCases[] = {
    {"a clean Level II program", {File(L2, Basic), File(HI, System)}, 0, {0, 1}, false, "file 1.bas.l2.cas"},
    {"a bad unrecognised Level I file as a WAV",
     {File(L2, Basic), File(L1, Unknown, false)},
     1,
     {},
     true,
     "file 2(bad).l1.wav"},
    {"the first chosen file, not the shown one",
     {File(L1, Level1Dump), File(HI, SingleD3), File(L2, Basic)},
     2,
     {1, 2},
     false,
     "file 2.edt.hi.cas"},
    {"a Level I dump", {File(L1, Level1Dump)}, 0, {}, true, "file 1.bin.l1.wav"},
    {"a name too long for a path keeps the tail",
     {File(HI, System, false, kLongName)},
     0,
     {},
     true,
     std::string(259 - 16, 'n') + "(bad).sys.hi.wav"},
};

class ProposedName : public SaveDriverTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProposedName, ComesFromTheFirstChosenFile) {
  const NameCase& c = GetParam();
  Open(c.files, c.shown);
  // The file dialog is cancelled, which is enough: the proposed name is recorded when the dialog
  // is asked.
  Save(c.entries, c.wav, nullptr, std::nullopt);
  ASSERT_EQ(hb->fileDialogs.size(), 1u);
  EXPECT_EQ(hb->fileDialogs[0].initialName, c.proposed);
  EXPECT_LE(hb->fileDialogs[0].initialName.size(), 259u);
}

// The suffix is built from the index because the labels hold spaces, which GoogleTest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(Cases, ProposedName, ::testing::ValuesIn(kNameCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(SaveDriverTest, EitherCancelWritesNothing) {
  Open({File(L2, Basic), File(L1)}, 1);
  // The setup dialog cancelled after a change of selection: no file dialog.
  hb->ScriptModal(res::kSaveSetupDialog, [&](ui::Dialog& d) {
    // Selects both files before escaping. If this choice outlived the cancel, the last save below
    // would propose a name from file 1 and write both files.
    hb->SetListSelection(d, res::save_setup::kFileList, {0, 1});
    hb->PressEscape(d);
  });
  ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
  EXPECT_TRUE(hb->fileDialogs.empty());
  // The file dialog cancelled.
  Save({}, false, nullptr, std::nullopt);
  // One dialog in total, since the cancelled setup dialog asked for none.
  EXPECT_EQ(hb->fileDialogs.size(), 1u);
  EXPECT_TRUE(DirEntries().empty());
  // A save after both writes what was preselected: the shown file alone.
  const fs::path target = dir / "out.cas";
  Save({}, false, nullptr, target.string());
  // The Level I file's one-byte leader goes out at the ROM's 128.
  std::vector<std::uint8_t> expected(128, 0x00);
  expected.insert(expected.end(), {0xA5, 0x01});
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_EQ(hb->fileDialogs.back().initialName, "file 2.l1.cas");
}

TEST_F(SaveDriverTest, CasIsTheChosenRawBytesBackToBackAndReplacesALongerFileWhole) {
  const std::vector<std::uint8_t> hi = HiSystemRaw();
  Open({File(L2, Basic, true, "", kBasicRaw), File(L1), File(HI, System, true, "", hi)});
  const fs::path target = dir / "two.cas";
  {
    std::ofstream old(target, std::ios::binary);
    // Far longer than the 300 + 262 = 562 bytes that replace it, so writing over the start without
    // cutting the rest would leave a tail of this letter. The inner block closes the stream, and
    // so flushes it, before the save.
    old << std::string(100000, 'O');
  }
  Save({0, 2}, false, nullptr, target.string());
  EXPECT_EQ(hb->fileDialogs.at(0).initialName, "file 1.bas.l2.cas");
  std::vector<std::uint8_t> expected = kBasicRaw;
  expected.insert(expected.end(), hi.begin(), hi.end());
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"two.cas"});  // no temporary file left
  EXPECT_EQ(dlg->saveOptions().kind, SaveKind::Cas);
}

// `pauses` and `seconds` are what the test expects: how many gaps lie between the files and how
// long each one is. With one file there is no gap, whatever was typed, so the "5" of that row adds
// nothing.
struct WavCase {
  const char* label;
  std::vector<int> entries;
  const char* typed;  // null: the dialog's own pause
  int pauses;
  std::uint32_t seconds;
};

const WavCase kWavCases[] = {
    {"three files of one speed with a typed pause of 2", {0, 2, 3}, "2", 2, 2},
    {"three files of mixed speeds with the proposed pause", {0, 1, 3}, nullptr, 2, 2},
    {"one file never gets a pause", {1}, "5", 0, 5},
    {"a pause of 0 puts the files back to back", {0, 1, 2}, "0", 0, 0},
};

class WavSave : public SaveDriverTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavSave, PausesOnlyBetweenFiles) {
  const WavCase& c = GetParam();
  Open({File(L2, Basic, true, "", kBasicRaw), File(HI, System, true, "", HiSystemRaw()), File(L2), File(L2)});
  const fs::path target = dir / "clean.wav";
  Save(c.entries, true, c.typed, target.string());
  const std::vector<std::uint8_t> wav = ReadAll(target);
  // Stops here on a short or missing file, because the header reads below do not check their
  // range.
  ASSERT_GE(wav.size(), kCleanWavHeaderBytes);

  std::vector<std::uint64_t> lengths;
  std::uint64_t samples = 0;
  for (int e : c.entries) {
    const TapeFile* f = dlg->files().Nth(static_cast<std::size_t>(e));
    // Each length is worked out at the file's own speed, so a mix of speeds adds up correctly.
    lengths.push_back(CleanWavSamples(f->raw.data(), f->rawLength(), f->speed));
    samples += lengths.back();
  }
  const std::uint64_t pause = std::uint64_t{c.seconds} * kCleanWavRate;
  samples += static_cast<std::uint64_t>(c.pauses) * pause;
  // One sample is one byte, so samples and bytes add directly. For a pause of 2 seconds between
  // three files the sum holds 2 * 2 * kCleanWavRate samples of silence. The assertion also keeps
  // the indexing below inside the file.
  ASSERT_EQ(wav.size(), kCleanWavHeaderBytes + samples);
  EXPECT_EQ(U32At(wav, 42), samples);
  // The RIFF size leaves out its own first 8 bytes. The sample count at offset 42 ends the header
  // at 46, hence 46 - 8 = 38 on top of the samples.
  EXPECT_EQ(U32At(wav, 4), samples + 38);
  EXPECT_EQ(dlg->wavOutPos(), samples);

  // Each pause is pure silence right after a file's trailing margin.
  std::uint64_t at = kCleanWavHeaderBytes;
  // Stops before the last file, which has no pause after it, and is skipped altogether when no
  // pauses are expected. `at` runs from the header over one file and one pause per round.
  for (std::size_t i = 0; i + 1 < lengths.size() && c.pauses > 0; ++i) {
    at += lengths[i];
    for (std::uint64_t k = 0; k < pause; ++k)
      ASSERT_EQ(wav[at + k], 0x80) << "pause " << i << " sample " << k;
    at += pause;
    // A pause that ran on too long would still be silent here.
    EXPECT_NE(wav[at + 10], 0x80) << "the next file starts after its margin";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WavSave, ::testing::ValuesIn(kWavCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

#ifndef _WIN32
// Lowers the file-size limit for as long as it lives; the signal the kernel
// sends on passing it is ignored, so the write just fails.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, since its default action ends the process. Only
  // the soft limit is lowered; the hard one stays, which lets an ordinary user raise the soft one
  // again. Both settings hold for the whole process, so keep the object's life short.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Undoes the steps in reverse, so the signal stays ignored for as long as the low limit applies.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the limit when it died, while the first object still counted on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(SaveDriverTest, AFailedSaveLeavesTheOldFileAndTellsTheUserInABoxOfTheWindow) {
  Open({File(L2, Basic, true, "", kBasicRaw), File(HI, System, true, "", HiSystemRaw())});
  const fs::path target = dir / "keep.wav";
  const std::string old = "the recording saved last week";
  {
    std::ofstream out(target, std::ios::binary);
    out << old;
  }
  {
    // Ends with this block, before the checks, so that nothing but the save runs under the limit.
    const FileSizeLimit limit(8192);  // far below the clean WAV of two files
    Save({0, 1}, true, nullptr, target.string());
  }
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(hb->messageBoxes[0].owner, dlg.get());
  EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom WHAT!");
  EXPECT_EQ(hb->messageBoxes[0].text, "Error writing file");
  EXPECT_EQ(hb->messageBoxes[0].icon, MessageIcon::Exclamation);
  const std::vector<std::uint8_t> kept = ReadAll(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
  // The half-written output must be gone too, not just kept apart from the old file.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"keep.wav"});
  hb->messageBoxes.clear();

  // A folder that is a file: nothing can be created there.
  Save({}, false, nullptr, (target / "inside.cas").string());
  // The failure comes at opening this time, not at writing, and has its own text. The list was
  // cleared above, so this box belongs to the second save.
  ASSERT_EQ(hb->messageBoxes.size(), 1u);
  EXPECT_EQ(hb->messageBoxes[0].owner, dlg.get());
  EXPECT_EQ(hb->messageBoxes[0].title, "Bitloom WHAT!");
  EXPECT_EQ(hb->messageBoxes[0].text, "Error opening file");
  EXPECT_EQ(ReadAll(target).size(), old.size());
  hb->messageBoxes.clear();
}
#endif

}  // namespace
}  // namespace bitloom::test
