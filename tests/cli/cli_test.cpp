// bitloom-cli as a user runs it: the real program on real files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/native_path.h"
#include "decode/tape_file.h"
#include "samples/sample_tapes.h"
#include "save/save_output.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/recording_builder.h"

namespace bitloom {
namespace {

using enum TapeSpeed;

// Compares the JSON of a real scan with the images SampleTapes() gives, index by index, so the
// expected arrays below must stay in the order of that list. The raw bytes travel as lowercase
// hex, which is why each image goes through Hex() first.
TEST_F(CliTest, ScanOfTheSampleGivesBackEveryTapeImage) {
  const Result r = RunCli({"scan", BITLOOM_SAMPLE, "--json"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["sampleRate"], 22050);
  EXPECT_EQ(json["sixteenBit"], false);
  const auto tapes = SampleTapes();
  ASSERT_EQ(json["files"].size(), tapes.size());
  const char* speeds[] = {"L2", "HI", "L1"};
  const char* kinds[] = {"BAS", "SYS", "BAS"};
  const char* tapeNames[] = {"S", "SAMPLE", ""};  // Level I tapes carry no name
  // Carries the end of one file into the check of the next: a header may start right where the
  // previous file ended but not before it, so the files come in tape order and do not overlap.
  std::uint32_t previousEnd = 0;
  for (std::size_t i = 0; i < tapes.size(); ++i) {
    const auto& f = json["files"][i];
    SCOPED_TRACE(i);
    EXPECT_EQ(f["name"], "file " + std::to_string(i + 1));
    EXPECT_EQ(f["speed"], speeds[i]);
    EXPECT_EQ(f["kind"], kinds[i]);
    EXPECT_EQ(f["classifiedOk"], true);
    EXPECT_EQ(f["ok"], true);
    EXPECT_EQ(f["raw"], Hex(tapes[i].raw));
    // The value is null unless the tape is HI, so of the three sample files only the second has
    // framed data.
    EXPECT_EQ(f["framed"].is_null(), tapes[i].speed != HI);
    EXPECT_EQ(f["decoder"], "rules");
    EXPECT_EQ(f["tapeName"], tapeNames[i]);
    // The key itself is absent for BASIC files, not null; only the SYS file at index 1 has an
    // entry address.
    EXPECT_EQ(f.contains("entry"), i == 1);
    EXPECT_GE(f["headerPos"].get<std::uint32_t>(), previousEnd);
    previousEnd = f["endPos"].get<std::uint32_t>();
    if (i == 1) {
      EXPECT_EQ(f["entry"], 0x7000);
    }
    // Each position is given twice, as a sample number and in seconds, under keys that share a
    // prefix. Sample 90478 at 22050 Hz, for example, is about 4.1033 seconds.
    for (const char* pos : {"header", "data", "end"}) {
      EXPECT_DOUBLE_EQ(f[std::string(pos) + "Seconds"].get<double>(),
                       f[std::string(pos) + "Pos"].get<double>() / 22050.0)
          << pos;
    }
  }
}

TEST_F(CliTest, TextScanListsOneLinePerFile) {
  const Result r = RunCli({"scan", BITLOOM_SAMPLE}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // One newline for each of the three files, so a heading or a summary line in the text output
  // would fail here.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
  EXPECT_NE(r.out.find("file 2   HI SYS OK"), std::string::npos) << r.out;
  // Positions as sample numbers and as time, e.g. "data 90478 (0:04.103)".
  const std::size_t data = r.out.find(" data ");
  // Stops the test when the word is missing: the arithmetic below would otherwise start from npos.
  ASSERT_NE(data, std::string::npos) << r.out;
  // The 6 skips the length of " data " with both its spaces; stoul then reads digits up to the
  // next space.
  const std::uint32_t dataPos = static_cast<std::uint32_t>(std::stoul(r.out.substr(data + 6)));
  const std::string time = " (" + SampleTime(dataPos, 22050) + ") end ";
  // The search must hit directly behind the digits. With position 90478, five digits long, the
  // bracket has to start at data + 11; a time found further along the output would give another
  // index and fail.
  EXPECT_EQ(r.out.find(time, data), data + 6 + std::to_string(dataPos).size()) << r.out;
  // The problem position gets its time too; the decoder and what the tape
  // says it holds close each line, the file's name untouched.
  EXPECT_NE(r.out.find(" problem 0 (0:00.000) raw "), std::string::npos) << r.out;
  for (const char* tail : {"decoder rules tape 'S' 6 lines\n", "decoder rules tape 'SAMPLE' entry 7000h\n",
                           "raw 143 bytes decoder rules tape 5 lines\n"})
    EXPECT_NE(r.out.find(tail), std::string::npos) << tail << "\n" << r.out;
}

TEST_F(CliTest, ExitStatusTellsWhatWasFound) {
  // Eleven bytes are enough for the reader to look at the start of the file and miss RIFF; an
  // empty file fails earlier, with another message.
  const fs::path notWav = Write("notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  test::RecordingBuilder quiet(22050);
  quiet.Silence(22050);
  const fs::path silence = Write("quiet.wav", quiet.ToWav(16, 1));

  // Status 2 stands for a file that cannot be read, 1 for one that reads well but holds no tape
  // file. The two must stay apart, since scripts can see only the number.
  Result r = RunCli({"scan", notWav.string()}, dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Bitloom WHAT?: " + notWav.string() +
                       "\nIs not a proper WAV file!\nDoesn't start with RIFF.\nNor is it a .cas tape, a /CMD "
                       "load module, a tokenised BASIC file (FFh and the program) or a BASIC text (numbered "
                       "lines).\n");
  r = RunCli({"scan", silence.string()}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Bitloom WHAT?: No header detected\n");
  r = RunCli({"scan", (dir_ / "missing.wav").string()}, dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\nUnable to open file!\n"), std::string::npos) << r.err;
}

TEST_F(CliTest, BadArgumentsGiveUsageAndStatus64) {
  // The first element spells out its type because the nested braces after it have none of their
  // own; the list's element type is deduced from it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"frobnicate"},
                                               {"scan"},
                                               {"scan", "a.wav", "--bogus"},
                                               {"show", "a.wav", "--file", "x"},
                                               {"save", "a.wav", "--pause", "-3"}}) {
    // No a.wav exists in this folder, so opening it would end in status 2. Getting 64 shows that
    // the arguments are checked before the file is touched.
    const Result r = RunCli(args, dir_);
    EXPECT_EQ(r.status, 64) << args.size();
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
  }
  // Help that was asked for goes to standard output with status 0, and needs no file argument;
  // usage after a mistake goes to standard error.
  for (const char* sub : {"scan", "save", "show"}) {
    const Result r = RunCli({sub, "--help"}, dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub;
  }
}

TEST_F(CliTest, SaveWritesCasBytesAndCleanWavThatDecodeToTheSameBytes) {
  const auto tapes = SampleTapes();
  std::string expected;
  for (const auto& t : tapes) {
    // The Level I file's 64-byte leader goes out at the ROM's 128.
    if (t.speed == TapeSpeed::L1) expected.append(128 - 64, '\0');
    expected.append(t.raw.begin(), t.raw.end());
  }

  Result r = RunCli({"save", BITLOOM_SAMPLE, "all.cas", "--files", "all"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The program prints the name as it was given. It is relative, and lands in dir_ because RunCli
  // changes to that folder first.
  EXPECT_EQ(r.out, "all.cas\n");
  EXPECT_EQ(ReadFile(dir_ / "all.cas"), expected);

  r = RunCli({"save", BITLOOM_SAMPLE, "again.wav", "--files", "all", "--wav"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli({"scan", (dir_ / "again.wav").string(), "--json"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["files"].size(), tapes.size());
  for (std::size_t i = 0; i < tapes.size(); ++i) EXPECT_EQ(json["files"][i]["raw"], Hex(tapes[i].raw));
}

TEST_F(CliTest, SaveWithoutOutputUsesTheProposedNameHere) {
  // Two files are chosen but one output is written, and its proposed name comes from the first of
  // them, file 2, with its kind and speed.
  const Result r = RunCli({"save", BITLOOM_SAMPLE, "--files", "2,3"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "file 2.sys.hi.cas\n");
  EXPECT_TRUE(fs::exists(dir_ / "file 2.sys.hi.cas"));
}

TEST_F(CliTest, SaveReportsWhatCannotBeDone) {
  // SetUp leaves the folder empty, so "no/such" does not exist and the output cannot be created.
  // The message starts with "WHAT!", unlike the "WHAT?" of a file that is not a proper WAV.
  Result r = RunCli({"save", BITLOOM_SAMPLE, (dir_ / "no" / "such" / "dir.cas").string()}, dir_);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Bitloom WHAT!: "), std::string::npos) << r.err;
  // A well-formed number beyond the three files is a failed request, status 1, and must leave no
  // output behind. The malformed list further down is a usage error instead, status 64.
  r = RunCli({"save", BITLOOM_SAMPLE, "x.cas", "--files", "7"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "x.cas"));
  r = RunCli({"save", BITLOOM_SAMPLE, "x.cas", "--files", "1,,x"}, dir_);
  EXPECT_EQ(r.status, 64);
}

TEST_F(CliTest, ShowPrintsTheListAndTheTabs) {
  Result r = RunCli({"show", BITLOOM_SAMPLE, "--tabs"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --file the first file is shown. The tab names come one to a line, then a last line
  // with verdict, speed and kind.
  EXPECT_EQ(r.out, "Binary\nAnalysis\nBasic\nOK L2 BAS\n");
  r = RunCli({"show", BITLOOM_SAMPLE, "--file", "2", "--tabs"}, dir_);
  EXPECT_EQ(r.out, "Binary\nAnalysis\nDisassembly\nRaw\nOK HI SYS\n");

  r = RunCli({"show", BITLOOM_SAMPLE, "--tab", "Basic"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "10 REM BITLOOM SAMPLE TAPE");
  EXPECT_NE(r.out.find("\n60 END ' THE END\n"), std::string::npos) << r.out;
  // A tab can also be given by number, counted from zero: Binary is 0, Analysis 1, Basic 2. Both
  // spellings must print the same text.
  EXPECT_EQ(RunCli({"show", BITLOOM_SAMPLE, "--tab", "2"}, dir_).out, r.out);

  r = RunCli({"show", BITLOOM_SAMPLE, "--file", "2"}, dir_);
  EXPECT_NE(r.out.find("transfer address 78h 7000h\n"), std::string::npos) << r.out;
  // Seven characters, the newline included, so this has to be the very end of the output.
  EXPECT_EQ(r.out.substr(r.out.size() - 7), "all ok\n");

  r = RunCli({"show", BITLOOM_SAMPLE, "--file", "2", "--tab", "Disassembly"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The operand is stored low byte first, so 21 00 3C reads as LD HL,3C00h. The column at the
  // right shows the same three bytes as characters, with a dot for the unprintable 00h. The
  // columns are compared to the space.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "7000  21 00 3C     L7000h: LD   HL,3C00h           !.<");
  EXPECT_NE(r.out.find("\n700D  C3 19 1A             JP   1A19h              ...\n"), std::string::npos)
      << r.out;
}

TEST_F(CliTest, ScanReportsTheVerdictOfTheDefaultTabAndShowConvertsTheCodePage) {
  TapeFileList files;
  TapeFile* f = files.AppendNew();
  const auto raw = FaultyLevel2Program();
  // The file is built in memory and written with the library, then handed to the program like any
  // other recording. Its fault lies in the BASIC lines, not in the sound, so decoding succeeds and
  // only the analysis objects.
  ASSERT_TRUE(f->raw.AssignCopy(raw.data(), raw.size()));
  f->speed = L2;
  f->selected = 1;
  const fs::path wav = dir_ / "faulty.wav";
  // WriteSave's result tests true on failure, hence ASSERT_FALSE.
  ASSERT_FALSE(WriteSave(files, SaveKind::Wav, 0, wav.string()));

  Result r = RunCli({"scan", wav.string(), "--json"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["files"][0]["classifiedOk"], true);  // framing saw a BASIC header
  EXPECT_EQ(json["files"][0]["ok"], false);           // the analysis found 15 after 20

  r = RunCli({"show", wav.string(), "--tabs"}, dir_);
  EXPECT_EQ(r.out, "Binary\nAnalysis\nBasic\nBad L2 BAS\n");
  r = RunCli({"show", wav.string(), "--tab", "Basic"}, dir_);
  // The byte FCh comes out as its hex value between angle quotes, here in UTF-8. The literal is
  // split because a hex escape takes every hex digit that follows: in one piece, the F and C of
  // "FCh" would join the escape before them.
  EXPECT_EQ(r.out,
            "10 PRINT \xC2\xAB"
            "FCh\xC2\xBB\n20 END\n15 END\n");
  r = RunCli({"show", wav.string(), "--tab", "Basic", "--cp1252"}, dir_);
  // With --cp1252 each angle quote is the single byte ABh or BBh instead of two bytes; the rest is
  // unchanged.
  EXPECT_EQ(r.out,
            "10 PRINT \xAB"
            "FCh\xBB\n20 END\n15 END\n");
}

TEST_F(CliTest, ShowRefusesFilesAndTabsThatDoNotExist) {
  Result r = RunCli({"show", BITLOOM_SAMPLE, "--file", "4"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no file 4"), std::string::npos);
  // File 2 does have a Raw tab, but this asks for file 1, a BASIC file without one. Tabs are
  // looked up in the file being shown.
  r = RunCli({"show", BITLOOM_SAMPLE, "--tab", "Raw"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no tab \"Raw\""), std::string::npos);
  // One past the end: file 1 has three tabs, numbered 0 to 2.
  r = RunCli({"show", BITLOOM_SAMPLE, "--tab", "3"}, dir_);
  EXPECT_EQ(r.status, 1);
}

// Files a stranger may hand over: lying lengths, a bare header, things that are
// not files, paths beyond ASCII. Each ends with the reader's message (or a
// plain "nothing found") and its status, never a crash or a huge allocation.
TEST_F(CliTest, BadInputGivesAClearMessage) {
  // Bytes are pushed one by one: GCC 12 misjudges range inserts here at -O2.
  using Bytes = std::vector<std::uint8_t>;
  // Writes the lowest byte first, as RIFF wants it: 0x00010001 becomes 01 00 01 00.
  const auto le32 = [](Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Reads exactly four characters, so shorter names need their padding, as in "fmt " with its
  // space.
  const auto tag = [](Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  // 80h is the middle of the unsigned 8-bit range, which is silence.
  const auto quiet = [](Bytes& b) {
    for (int i = 0; i < 4000; ++i) b.push_back(0x80);
  };
  // RIFF, WAVE and a 16-byte fmt chunk of 8-bit mono at 22050 Hz.
  const auto header = [&](std::uint32_t riffLength, std::uint32_t fmtLength) {
    Bytes b;
    tag(b, "RIFF"), le32(b, riffLength), tag(b, "WAVE"), tag(b, "fmt "), le32(b, fmtLength);
    // Each 32-bit value that is not a rate packs two 16-bit fields, low half first: format 1 (PCM)
    // with 1 channel, then 1 byte per sample frame with 8 bits. The byte rate equals the sample
    // rate because a frame is one byte.
    le32(b, 0x00010001u), le32(b, 22050), le32(b, 22050), le32(b, 0x00080001u);
    return b;
  };

  // The RIFF length is honest: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data heading and
  // 4000 samples. Only the data length lies, claiming almost 4 GiB.
  Bytes hugeData = header(36 + 4000, 16);
  tag(hugeData, "data"), le32(hugeData, 0xFFFFFFF0u), quiet(hugeData);
  Bytes hugeFact = header(0xFFFFFFFFu, 16);
  tag(hugeFact, "fact"), le32(hugeFact, 0xFFFFFFFFu), le32(hugeFact, 4000);
  // A good data chunk does follow the 16 format bytes, but the claimed length leads far past it,
  // so the reader must report it as not found.
  Bytes hugeFmt = header(0xFFFFFFFFu, 0xFFFFFFFFu);
  tag(hugeFmt, "data"), le32(hugeFmt, 4000), quiet(hugeFmt);
  // JUNK stands where WAVE belongs, and nothing follows the length it claims.
  Bytes hugeFirst;
  tag(hugeFirst, "RIFF"), le32(hugeFirst, 0xFFFFFFFFu), tag(hugeFirst, "JUNK"), le32(hugeFirst, 0xFFFFFFF0u);
  // A bare header is refused by its RIFF length of 36 (nothing after it); one
  // that claims a byte more reads as an empty recording.
  Bytes onlyHeader = header(36, 16);
  tag(onlyHeader, "data"), le32(onlyHeader, 0);
  Bytes emptyData = header(37, 16);
  tag(emptyData, "data"), le32(emptyData, 0);
  Bytes onlyRiff;
  tag(onlyRiff, "RIFF"), le32(onlyRiff, 100), tag(onlyRiff, "WAVE");

  const std::string noFile = "Bitloom WHAT?: No header detected\n";
  // Builds the whole expected text, since the cases compare standard error for equality. The path
  // goes in as UTF-8, so that non-ASCII names match byte for byte.
  const auto reader = [&](const fs::path& p, const char* title, const char* text) {
    // The reader's message alone: that no header was found would hide it.
    return std::string(title) + ": " + Utf8Path(p) + text + "\n";
  };
  // A regular file, used further down as if it were a folder.
  const fs::path notADir = Write("notes.txt", {'h', 'i'});
#ifndef _WIN32
  const fs::path fifo = dir_ / "pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
  // The names mix two-byte and three-byte UTF-8 characters, and the folder name holds spaces too,
  // which also puts the quoting in RunCli to work.
  const fs::path sampleCopy =
      dir_ / NativePath("B\xC3\xA4nder \xE2\x80\x94 \xE6\xB5\x8B") / NativePath("\xC3\xBC.wav");
  fs::create_directories(sampleCopy.parent_path());
  fs::copy_file(BITLOOM_SAMPLE, sampleCopy);

  struct Case {
    const char* name;
    fs::path path;
    int status;
    std::string err;
  };
  // The table writes most of its files while it is being built, so they exist before the loop
  // runs. In the messages, "HOW?" goes with a path that cannot be opened and "WHAT?" with content
  // that is not as it should be.
  const Case cases[] = {
      // Only the data that is there counts: a silent recording, nothing found.
      {"huge data length", Write("huge-data.wav", hugeData), 1, noFile},
      {"4 GiB fact chunk", Write("huge-fact.wav", hugeFact), 2,
       reader(dir_ / "huge-fact.wav", "Bitloom WHAT?",
              "\nIs not a proper WAV file!\ndata block expected but not found.")},
      {"4 GiB fmt chunk", Write("huge-fmt.wav", hugeFmt), 2,
       reader(dir_ / "huge-fmt.wav", "Bitloom WHAT?",
              "\nIs not a proper WAV file!\ndata block expected but not found.")},
      {"4 GiB chunk before WAVE", Write("huge-first.wav", hugeFirst), 2,
       reader(dir_ / "huge-first.wav", "Bitloom WHAT?",
              "\nIs not a proper WAV file!\nSeek to next block failed.")},
      {"only a header", Write("header.wav", onlyHeader), 2,
       reader(dir_ / "header.wav", "Bitloom WHAT?", "\nIs not a proper WAV file!\nDoesn't start with RIFF.")},
      {"a header and no data", Write("no-data.wav", emptyData), 1, noFile},
      {"only RIFF and WAVE", Write("riff.wav", onlyRiff), 2,
       reader(dir_ / "riff.wav", "Bitloom WHAT?",
              "\nIs not a proper WAV file!\nfmt block expected but not found.")},
      {"empty file", Write("empty.wav", {}), 2,
       reader(dir_ / "empty.wav", "Bitloom WHAT?",
              "\nUnable to read from file!\nError reading 8 first bytes")},
      {"a directory", dir_, 2, reader(dir_, "Bitloom HOW?", "\nUnable to open file!")},
  // A FIFO is no regular file: refused at once instead of blocking on it.
#ifndef _WIN32
      {"a FIFO", fifo, 2, reader(fifo, "Bitloom HOW?", "\nUnable to open file!")},
#endif
      {"a path through a file", notADir / "x.wav", 2,
       reader(notADir / "x.wav", "Bitloom HOW?", "\nUnable to open file!")},
      {"a missing non-ASCII path", sampleCopy.parent_path() / NativePath("\xC3\xB6.wav"), 2,
       reader(sampleCopy.parent_path() / NativePath("\xC3\xB6.wav"), "Bitloom HOW?",
              "\nUnable to open file!")},
      {"a non-ASCII path", sampleCopy, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both commands must give the same status and the same message for the same input.
    for (const char* sub : {"scan", "show"}) {
      const Result r = RunCli({sub, Utf8Path(c.path)}, dir_);
      EXPECT_EQ(r.status, c.status) << sub;
      EXPECT_EQ(r.err, c.err) << sub;
    }
  }
  // Saving what a non-ASCII path held writes next to it under a non-ASCII name too.
  const fs::path out = sampleCopy.parent_path() / NativePath("\xC3\xA9.cas");
  const Result r = RunCli({"save", Utf8Path(sampleCopy), Utf8Path(out)}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto tapes = SampleTapes();
  // Without --files only file 1 is saved, so its image alone is the whole output, with no zeros
  // added before it.
  EXPECT_EQ(ReadFile(out), std::string(tapes[0].raw.begin(), tapes[0].raw.end()));
}

TEST_F(CliTest, RescueDecodesWithItsOwnDecoderAndTellsTheUncertainBytes) {
  // The fixture flattens 330 samples (22050 * 15 / 1000, rounded down) from sample 115000 on,
  // about 5.2 seconds into the recording.
  const fs::path damaged = SampleWithDropout(dir_);
  const auto tapes = SampleTapes();

  // The exact decoder's JSON has no uncertain bytes, on clean and on worn
  // tape, and says which decoder read it.
  for (const std::string& wav : {std::string(BITLOOM_SAMPLE), damaged.string()}) {
    const Result r = RunCli({"scan", wav, "--json"}, dir_);
    // Damage inside a file does not change the exit status; it shows in that file's own "ok".
    ASSERT_EQ(r.status, 0) << r.err;
    const auto scanned = nlohmann::json::parse(r.out);
    for (const auto& f : scanned["files"]) {
      EXPECT_FALSE(f.contains("uncertain"));
      EXPECT_EQ(f["decoder"], "rules");
    }
  }

  // Clean tape: the same bytes as the rules, nothing uncertain.
  Result r = RunCli({"scan", BITLOOM_SAMPLE, "--json", "--rescue"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["files"].size(), tapes.size());
  for (std::size_t i = 0; i < tapes.size(); ++i) {
    const auto& f = json["files"][i];
    EXPECT_EQ(f["raw"], Hex(tapes[i].raw)) << i;
    EXPECT_EQ(f["decoder"], "rescue");
    // The rescue decoder writes the key even when it has nothing to list; an empty array differs
    // from the missing key checked above.
    EXPECT_EQ(f["uncertain"], nlohmann::json::array());
    EXPECT_EQ(f["ok"], true);
  }

  // The dropout: file 1 is bad, its uncertain bytes inside raw and inside its
  // data on the tape, in order; the files after it are untouched.
  r = RunCli({"scan", damaged.string(), "--json", "--rescue"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["files"].size(), tapes.size());
  const auto& first = json["files"][0];
  EXPECT_EQ(first["ok"], false);
  // Ends the test on an empty list, which would otherwise pass the loop below without checking
  // anything.
  ASSERT_FALSE(first["uncertain"].empty());
  std::uint32_t lastOffset = 0;
  for (const auto& u : first["uncertain"]) {
    const auto offset = u["offset"].get<std::uint32_t>(), pos = u["pos"].get<std::uint32_t>();
    // The raw bytes are hex, two digits each, so half the string's length is the number of bytes.
    EXPECT_LT(offset, first["raw"].get<std::string>().size() / 2);
    EXPECT_GE(offset, lastOffset);
    lastOffset = offset;
    EXPECT_GE(pos, first["dataPos"].get<std::uint32_t>());
    EXPECT_LE(pos, first["endPos"].get<std::uint32_t>());
  }
  for (std::size_t i = 1; i < tapes.size(); ++i) EXPECT_EQ(json["files"][i]["raw"], Hex(tapes[i].raw)) << i;

  // The text scan, show and save read the same rescued records.
  r = RunCli({"scan", damaged.string(), "--rescue"}, dir_);
  // Eighteen characters reach as far as the "Ba" of "Bad", enough to tell it from "OK".
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')).substr(0, 18), "file 1   L2 BAS Ba") << r.out;
  r = RunCli({"show", damaged.string(), "--rescue", "--tab", "Analysis"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The analysis ends with the uncertain bytes, then the decoder that read them.
  ASSERT_TRUE(r.out.ends_with("\nread by the rescue decoder\n")) << r.out;
  // Cuts off the closing line but keeps the newline before it.
  const std::string upToUncertain =
      r.out.substr(0, r.out.size() - std::string("read by the rescue decoder\n").size());
  // Starting two characters from the end skips the newline that closes the last line, so rfind
  // meets the one before that line; adding 1 gives the line's first character. If there is no
  // earlier newline, npos + 1 wraps to 0, which is right as well.
  const std::size_t lastLine = upToUncertain.rfind('\n', upToUncertain.size() - 2) + 1;
  const std::size_t count = first["uncertain"].size();
  // The line's first word is the count, and it must match the number of entries in the JSON.
  EXPECT_EQ(r.out.substr(lastLine, r.out.find(' ', lastLine) - lastLine), std::to_string(count)) << r.out;
  // Stops before a plural s, so that one uncertain byte and several both match.
  EXPECT_NE(r.out.find(" uncertain byte", lastLine), std::string::npos) << r.out;
  r = RunCli({"show", damaged.string(), "--rescue", "--tabs"}, dir_);
  EXPECT_EQ(r.out, "Binary\nAnalysis\nBasic\nBad L2 BAS\n");
  r = RunCli({"save", damaged.string(), "rescued.cas", "--files", "all", "--rescue"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const auto& f : json["files"]) {
    // Short leaders go out at the ROM's length.
    const std::string raw = f["raw"].get<std::string>();
    // HI files get 0, so the comparison below never lengthens them.
    const std::size_t rom = f["speed"] == "L1" ? 128 : f["speed"] == "L2" ? 255 : 0;
    // Counts the whole zero bytes in front. In "0000a5" the first other digit is at 4, giving 2
    // bytes; in "000005" it is at 5, and the division still gives 2.
    const std::size_t zeros = raw.find_first_not_of('0') / 2;
    if (zeros < rom) expected += std::string(2 * (rom - zeros), '0');
    expected += raw;
  }
  std::vector<std::uint8_t> cas;
  // The cast keeps bytes from 80h up in the range 0 to 255 where char is signed, so Hex gives two
  // digits for each.
  for (char c : ReadFile(dir_ / "rescued.cas")) cas.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Hex(cas), expected);

  // What cannot be read is refused as without it.
  const fs::path notWav = Write("notes.txt", {'h', 'i', '!', '!', '!', '!', '!', '!', '!'});
  // Compares the run with --rescue to the plain one instead of to fixed text, so rewording a
  // message does not break this, but a difference between the two decoders' paths does.
  for (const char* sub : {"scan", "show", "save"}) {
    const Result plain = RunCli({sub, notWav.string()}, dir_);
    const Result rescued = RunCli({sub, notWav.string(), "--rescue"}, dir_);
    EXPECT_EQ(rescued.status, plain.status) << sub;
    EXPECT_EQ(rescued.err, plain.err) << sub;
  }
}

}  // namespace
}  // namespace bitloom
