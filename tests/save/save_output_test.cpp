/*
 * Checks what a save puts on disk or proposes as a file name, by comparing it byte for byte with
 * results built by hand. Tests that touch the disk share a fixture that gives each one a temporary
 * directory. They fill a list of tape files from short rows, call WriteSave or WriteFileExport,
 * and read the output back. The size functions are held to the same results, so a predicted size
 * and the bytes written cannot drift apart. The leader and naming tests need no files and work in
 * memory.
 */
#include "save/save_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/file_export.h"
#include "save/output_sink.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct FileRow {
  TapeSpeed speed;
  Bytes raw;
  bool selected;
};

// Appends to whatever the list already holds, so a second call extends it. The list owns each
// record; the pointer here is only borrowed. A failed ASSERT leaves this function but not the
// calling test, which then goes on with a partly filled list.
void Fill(TapeFileList& list, std::initializer_list<FileRow> rows) {
  for (const auto& s : rows) {
    TapeFile* f = list.AppendNew();
    ASSERT_TRUE(f->raw.AssignCopy(s.raw.data(), s.raw.size()));
    f->speed = s.speed;
    f->selected = s.selected;
  }
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bitloom-save-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, so that a stale output file can't satisfy a
    // later read. A directory that doesn't exist is no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // Reads in binary mode so that no platform translates line ends. A file that can't be opened
  // gives an empty vector, just like an empty file, so a caller that must tell output from none
  // has to check for that.
  static Bytes Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

const Bytes kL2Basic = {0x00, 0x00, 0xA5, 0xD3, 0xD3, 0xD3, 0x41};
const Bytes kHiSystem = [] {
  // Parentheses matter: this is 260 bytes of 0x55, where braces would make a vector of two
  // elements. The last four are then replaced.
  Bytes b(260, 0x55);
  b[256] = 0x7F, b[257] = 0x2A, b[258] = 0x80, b[259] = 0x40;
  return b;
}();

TEST_F(SaveTest, CasIsTheSelectedRawBytesBackToBack) {
  TapeFileList files;
  Fill(files, {{L2, kL2Basic, true}, {L1, {0x00, 0xA5, 0x99}, false}, {HI, kHiSystem, true}});
  const auto path = PathOf("two.cas");
  // WriteSave returns a failure or nothing, so false means success. The pause of 5 must leave no
  // trace in a CAS: the expected bytes are 253 + 7 + 260 = 520.
  ASSERT_FALSE(WriteSave(files, SaveKind::Cas, 5, path));
  // The two-byte leader is written at the ROM's 255.
  Bytes expected(253, 0x00);
  expected.insert(expected.end(), kL2Basic.begin(), kL2Basic.end());
  expected.insert(expected.end(), kHiSystem.begin(), kHiSystem.end());
  EXPECT_EQ(Get(path), expected);
  EXPECT_EQ(CasSize(SelectedFiles(files), {}), expected.size());
}

// The one CAS writer: a save of several files, and each file saved on its own
// as extract saves it, give the same bytes, at every speed they can take.
TEST_F(SaveTest, ACasOfSeveralFilesIsEachFilesCasBackToBack) {
  TapeFileList files;
  Fill(files, {{L2, kL2Basic, true}, {L2, {0x00, 0x00, 0xA5, 0x42}, true}, {HI, kHiSystem, true}});
  // Gives the high-speed file framed bytes that differ from its raw ones in length and content.
  // Both ways of saving must then choose the same source at each speed, or the comparison below
  // fails.
  files.Nth(2)->framed.AssignCopy(kHiSystem.data() + 257, 2);
  // The empty optional leaves each file at its own speed; the other two ask for one speed for all
  // of them.
  for (const std::optional<TapeSpeed> speed :
       {std::optional<TapeSpeed>(), std::optional(L2), std::optional(HI)}) {
    SCOPED_TRACE(speed ? SpeedLabel(*speed) : "own");
    SaveOptions options;
    options.speed = speed;
    ASSERT_FALSE(WriteSave(files, options, PathOf("all.cas")));
    Bytes each;
    for (TapeFile* f = files.head(); f; f = f->next.get()) {
      ASSERT_FALSE(WriteFileExport(*f, options, PathOf("one.cas")));
      const Bytes one = Get(PathOf("one.cas"));
      // Without this, two saves that both wrote nothing would compare equal.
      EXPECT_FALSE(one.empty());
      each.insert(each.end(), one.begin(), one.end());
    }
    EXPECT_EQ(Get(PathOf("all.cas")), each);
    EXPECT_EQ(CasSize(SelectedFiles(files), options), each.size());
  }
}

// A leader shorter than the ROM's goes out at the ROM's length; one at it or
// longer, and every high-speed file, as recorded.
TEST(CasFile, ShortLeadersAreWrittenAtTheRomsLength) {
  const struct {
    TapeSpeed speed;
    std::size_t leader;
    std::size_t written;
  } rows[] = {{L1, 0, 128},   {L1, 64, 128},  {L1, 128, 128}, {L1, 200, 200},
              {L2, 100, 255}, {L2, 255, 255}, {L2, 256, 256}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << SpeedLabel(r.speed) << " " << r.leader);
    Bytes raw(r.leader, 0x00);
    raw.insert(raw.end(), {0xA5, 0x00, 0x42});  // a 00h after the sync byte is data, not leader
    MemorySink sink;
    WriteCasFile(raw.data(), static_cast<std::uint32_t>(raw.size()), r.speed, sink);
    Bytes want(r.written, 0x00);
    want.insert(want.end(), {0xA5, 0x00, 0x42});
    EXPECT_EQ(sink.bytes(), want);
    EXPECT_EQ(CasFileSize(raw.data(), static_cast<std::uint32_t>(raw.size()), r.speed), want.size());
  }
  // This image begins with 0x55, not 00h, and must come out unpadded, with all 260 bytes
  // unchanged.
  MemorySink sink;
  WriteCasFile(kHiSystem.data(), static_cast<std::uint32_t>(kHiSystem.size()), HI, sink);
  EXPECT_EQ(sink.bytes(), kHiSystem);
}

// Pauses go only between selected files, and only when positive; the file on
// disk is what the writer produces and exactly CleanWavSize long.
TEST_F(SaveTest, WavPausesOnlyBetweenSelectedFiles) {
  struct Case {
    std::vector<bool> selected;
    std::uint32_t pause;
    int pauses;
  };
  // In the first case an unselected file lies between two selected ones, which still makes one
  // pause, not two. A single selected file gets none even with a pause of 9, and a pause of 0 adds
  // none between four.
  for (const Case& c : {Case{{true, false, true, false}, 2, 1}, Case{{true, true, true, false}, 2, 2},
                        Case{{false, true, false, false}, 9, 0}, Case{{true, true, true, true}, 0, 0}}) {
    TapeFileList files;
    Fill(files, {{L2, kL2Basic, c.selected[0]},
                 {HI, kHiSystem, c.selected[1]},
                 {L1, {0x00, 0xA5, 0x12}, c.selected[2]},
                 {L2, {0xA5}, c.selected[3]}});
    const auto path = PathOf("out.wav");
    ASSERT_FALSE(WriteSave(files, SaveKind::Wav, c.pause, path));

    MemorySink sink;
    CleanWavWriter w(sink);
    w.BeginWav();
    int added = 0, chosen = 0;
    for (const TapeFile* f = files.head(); f; f = f->next.get()) {
      if (!f->selected) continue;
      // The increment runs for each selected file because it stands left of the &&. It yields 0
      // for the first one, so a pause goes before each later file and never at the start or end.
      if (chosen++ && c.pause) {
        w.AddPause(c.pause);
        ++added;
      }
      w.AddTapeFile(f->raw.data(), f->rawLength(), f->speed);
    }
    w.FinishWav();
    EXPECT_EQ(added, c.pauses);
    const Bytes onDisk = Get(path);
    EXPECT_EQ(onDisk, sink.bytes());
    EXPECT_EQ(onDisk.size(), CleanWavSize(files, c.pause));
  }
  // Each case's list has gone out of scope by now, so nothing may remain in the ledger.
  EXPECT_EQ(Ledger().Count(), 0u);
}

TEST_F(SaveTest, AWavPastFourGiBIsRefusedBeforeAnythingIsWritten) {
  TapeFileList files;
  Fill(files, {{L2, {0xA5}, true}, {L2, {0xA5}, true}});
  // 46 + 2 x 372 + 195000 s of quiet passes 2^32 bytes.
  EXPECT_GT(CleanWavSize(files, 195000), kMaxCleanWavBytes);
  // Two files have one pause between them, at 22050 bytes a second: 194000 s gives 4,277,700,000
  // bytes, just under 2^32 = 4,294,967,296, while 195000 s gives 4,299,750,000.
  EXPECT_LT(CleanWavSize(files, 194000), kMaxCleanWavBytes);
  const auto path = PathOf("huge.wav");
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the save is tried.
  std::ofstream(path) << "old";
  const auto failure = WriteSave(files, SaveKind::Wav, 195000, path);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "The WAV file would be larger than 4 GiB\nchoose fewer files or a shorter pause");
  EXPECT_EQ(failure->title, "Bitloom WHAT!");
  EXPECT_EQ(Get(path), (Bytes{'o', 'l', 'd'}));
  // The old file must be the only entry: a refused save leaves no partial or temporary file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
  // The largest pause never wraps the count.
  Fill(files, {{HI, {0xFF}, true}});
  // The list now holds three files, hence two pauses. The total is about 1.9 x 10^14 bytes, so the
  // sum has to be done in 64 bits; the 2ull keeps the expected value from wrapping too.
  EXPECT_EQ(CleanWavSize(files, 0xFFFFFFFFu), 46 + 2 * 372 + 84 + 4 + 2ull * 0xFFFFFFFFu * 22050);
}

TEST_F(SaveTest, AnUnopenableTargetGivesTheOpeningError) {
  TapeFileList files;
  Fill(files, {{L2, kL2Basic, true}});
  // The parent folders don't exist, and the save is expected to report that rather than create
  // them.
  const auto failure = WriteSave(files, SaveKind::Cas, 0, PathOf("no/such/folder.cas"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "Error opening file");
  EXPECT_EQ(failure->title, "Bitloom WHAT!");
}

struct NameCase {
  std::string name;
  std::uint8_t ok;
  TapeContent content;
  TapeSpeed speed;
  SaveKind kind;
  std::string proposed;
};

TEST(ProposeSaveName, NameThenBadThenContentSpeedAndKind) {
  // The tail decides how much of the name survives: "(bad).bas.l2.cas" has 16 characters, leaving
  // 259 - 16 = 243, and ".hi.wav" has 7, leaving 252. A name of 251 with that tail makes 258 and
  // stays whole. Unknown content adds no part to the tail.
  const std::string longName(255, 'n');
  const std::vector<NameCase> cases = {
      {"file 1", 1, Basic, L2, SaveKind::Cas, "file 1.bas.l2.cas"},
      {"file 2", 0, Unknown, L1, SaveKind::Wav, "file 2(bad).l1.wav"},
      {"file 3", 1, System, HI, SaveKind::Cas, "file 3.sys.hi.cas"},
      {"game", 1, SingleD3, L1, SaveKind::Wav, "game.edt.l1.wav"},
      {"dump", 0, Level1Dump, L1, SaveKind::Cas, "dump(bad).bin.l1.cas"},
      // Cut in the name part to 259 characters, keeping the whole tail.
      {longName, 0, Basic, L2, SaveKind::Cas, std::string(243, 'n') + "(bad).bas.l2.cas"},
      {longName, 1, Unknown, HI, SaveKind::Wav, std::string(252, 'n') + ".hi.wav"},
      {std::string(251, 'n'), 1, Unknown, HI, SaveKind::Wav, std::string(251, 'n') + ".hi.wav"},
  };
  for (const NameCase& c : cases) {
    TapeFile f;
    f.name = c.name;
    f.ok = c.ok;
    f.contentType = c.content;
    f.speed = c.speed;
    const std::string proposed = ProposeSaveName(f, c.kind);
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_LE(proposed.size(), kMaxPathLength);
  }
}

}  // namespace
}  // namespace bitloom
