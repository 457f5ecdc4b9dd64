// The readers of .cas tapes, /CMD load modules and BASIC files: what each
// makes of its input, how bad input is refused, and that an opened tape
// lies in its clean recording where the decoder finds it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "decode/demodulator.h"
#include "decode/framing.h"
#include "intake/tape_image.h"
#include "intake/tape_open.h"
#include "save/cas_output.h"
#include "tests/support/tape_bytes.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using test::Bytes;

// Views the text as bytes without copying it, so the string must outlive the span. A temporary
// passed inside a call lasts until the end of that full expression, which is long enough for the
// calls below.
std::span<const std::uint8_t> View(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Taking a list of Bytes lets a test join named tapes with inline pieces such as {0x7F, 0x00} in
// one call.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// These constants build on one another and are initialised in the order they stand here, so a tape
// must stay below the program or payload it uses.
const Bytes kBasicProgram =
    test::Level2Program(0x42E9, {{10, test::Text("\xB2 1")}, {20, test::Text("\x80")}});
// The tapes as the ROMs write them, with their leaders.
const Bytes kLevel2Basic = test::Level2BasicTape('A', kBasicProgram, kRomLeaderL2);
// The blocks adjoin: 256 bytes from 5200h end at 52FFh and the next starts at 5300h. ReadCmd must
// reproduce this tape byte for byte, from its leader to its entry address.
const Bytes kSystem =
    test::SystemTape("GAME  ", {{0x5200, Bytes(256, 0x11)}, {0x5300, {1, 2, 3}}}, 0x5200, kRomLeaderL2);
const Bytes kLevel1Payload = test::Level1Lines({{10, test::Text(" PRINT 1")}});
// The end address is one past the last payload byte, that is start plus size.
const Bytes kLevel1 = test::Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + kLevel1Payload.size()),
                                       kLevel1Payload, kRomLeaderL1);

// Near misses stand beside the real kinds: ten zero bytes count as a leader, but one zero followed
// by 12h does not. BASIC text may have empty lines and blanks before its first number and 1Ah at
// its end.
TEST(DetectInputKind, TellsEachKindFromItsContent) {
  const struct {
    Bytes bytes;
    InputKind kind;
  } cases[] = {
      {test::Text("RIFF...."), InputKind::Wav},
      {kLevel2Basic, InputKind::Cas},
      {test::Text("\xA5\xD3\xD3\xD3"), InputKind::Cas},
      {Bytes(10, 0x00), InputKind::Cas},  // a leader alone: a tape cut short
      {Concat({Bytes(256, 0x55), {0x7F, 0x00}}), InputKind::Cas},
      {{0x05, 0x01, 'A', 0x01, 0x03, 0x00, 0x52, 0x00}, InputKind::Cmd},
      {{0xFF, 0x00, 0x00}, InputKind::BasicTokenised},
      {test::Text("\r\n  10 PRINT\r\n20 END\x1A"), InputKind::BasicText},
      {test::Text("\xEF\xBB\xBF"
                  "10 END\n"),
       InputKind::BasicText},                               // a PC editor's byte order mark
      {test::Text("PRINT 1\n"), InputKind::Unknown},        // no line number
      {test::Text("10 PRINT \xE9\n"), InputKind::Unknown},  // not ASCII
      {{0x00, 0x12}, InputKind::Unknown},
      {{}, InputKind::Unknown},
  };
  for (const auto& c : cases) {
    // Built from iterators because several inputs contain zero bytes, which would end a C string
    // early.
    SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(DetectInputKind(c.bytes), c.kind);
  }
}

TEST(ReadCas, SplitsFilesAtTheirEndsAndKeepsEveryByte) {
  // A stray tail after the SYSTEM tape stays with it; a leader of 55h starts
  // the high-speed file, and a Level I header makes the last one L1.
  const Bytes hi = HighSpeedRaw(std::span(kLevel2Basic).subspan(kRomLeaderL2 + 1));
  // Neither byte begins a leader, so nothing marks a new file here and the bytes must go to the
  // tape before them.
  const Bytes tail = {0x01, 0x02};
  const Bytes cas = Concat({kLevel2Basic, kSystem, tail, hi, kLevel1});
  const Intake in = ReadCas(cas, {});
  // The message is evaluated only when the assertion fails, so the optional is dereferenced only
  // when it holds a text.
  ASSERT_FALSE(in.failure) << *in.failure;
  ASSERT_EQ(in.tapes.size(), 4u);
  EXPECT_EQ(in.tapes[0].raw, kLevel2Basic);
  EXPECT_EQ(in.tapes[1].raw, Concat({kSystem, tail}));
  EXPECT_EQ(in.tapes[2].speed, HI);
  EXPECT_EQ(in.tapes[3].speed, L1);
  EXPECT_EQ(in.tapes[2].raw, hi);
  EXPECT_EQ(in.tapes[3].raw, kLevel1);
  // Joining the pieces again shows that the cuts neither drop a byte nor give one to two files.
  Bytes joined;
  for (const TapeImage& t : in.tapes) joined.insert(joined.end(), t.raw.begin(), t.raw.end());
  EXPECT_EQ(joined, cas);
}

TEST(ReadCas, SpeedChoiceOverridesTheContent) {
  EXPECT_EQ(ReadCas(kLevel1, {}).tapes.at(0).speed, L1);
  // A Level I memory dump: 4200h to 4200h, all 64K round from there.
  const Bytes dump = test::Level1Tape(0x4200, 0x4200, Bytes(0x10000, 0x00), kRomLeaderL1);
  // The tape behind the dump shows where the dump was taken to end. Its payload is all zeros, the
  // same as leader bytes, so only the length from the header can find that place; equal addresses
  // must mean 10000h bytes, not none.
  const Intake dumped = ReadCas(Concat({dump, kLevel2Basic}), {});
  ASSERT_EQ(dumped.tapes.size(), 2u);
  EXPECT_EQ(dumped.tapes[0].speed, L1);
  EXPECT_EQ(dumped.tapes[0].raw, dump);
  // The third and fourth checks force the wrong speed on purpose: the choice must win even where
  // the content says otherwise. The last one shows that the same tape without a choice goes by its
  // content.
  EXPECT_EQ(ReadCas(kLevel1, {L2}).tapes.at(0).speed, L2);
  EXPECT_EQ(ReadCas(kLevel2Basic, {L1}).tapes.at(0).speed, L1);
  EXPECT_EQ(ReadCas(kLevel2Basic, {}).tapes.at(0).speed, L2);
}

TEST(ReadCas, RefusesATapeCutShortInsideAnyFile) {
  const Bytes whole = Concat({kLevel2Basic, kSystem, kLevel1});
  // The cuts fall one byte before the end of the first tape, at two places inside the second (one
  // is three bytes past its sync byte), one byte before the end of the third, and inside the very
  // first leader.
  for (std::size_t cut : {kLevel2Basic.size() - 1, kLevel2Basic.size() + 300,
                          kLevel2Basic.size() + kRomLeaderL2 + 1 + 3, whole.size() - 1, std::size_t{5}}) {
    SCOPED_TRACE(cut);
    const Intake in = ReadCas(std::span(whole).first(cut), {});
    ASSERT_TRUE(in.failure) << in.tapes.size();
    EXPECT_NE(in.failure->find("cut short"), std::string::npos) << *in.failure;
    // One incomplete file refuses the whole input, even when complete tapes come before it.
    EXPECT_TRUE(in.tapes.empty());
  }
}

TEST(ReadCmd, MakesASystemTapeWithEveryBlockAndTheEntry) {
  // Each record is a type, a count and its content. A load record's count includes the two address
  // bytes, low byte first: 05h below means 3 data bytes, and 02h here, which would leave none,
  // stands for 256. The 1Fh record must leave no trace on the tape.
  Bytes cmd = {0x05, 0x04, 'G', 'A', 'M', 'E', 0x1F, 0x02, 'c', 'c', 0x01, 0x02, 0x00, 0x52};
  cmd.insert(cmd.end(), 256, 0x11);
  // The two E5h bytes lie behind the transfer record, which ends the module, so they must cause
  // neither a failure nor a note.
  cmd.insert(cmd.end(), {0x01, 0x05, 0x00, 0x53, 1, 2, 3, 0x02, 0x02, 0x00, 0x52, 0xE5, 0xE5});
  const Intake in = ReadCmd(cmd, "ignored.cmd");
  ASSERT_FALSE(in.failure) << *in.failure;
  ASSERT_EQ(in.tapes.size(), 1u);
  EXPECT_TRUE(in.notes.empty());
  EXPECT_EQ(in.tapes[0].raw, kSystem);
}

// The directory and extension go, the hyphen is dropped, and the rest is put in capitals and cut
// to six characters: my-prog99 gives MYPROG.
TEST(ReadCmd, NamesTheTapeAfterTheFileWithoutANameRecord) {
  const Bytes cmd = {0x01, 0x03, 0x00, 0x60, 0xC9, 0x02, 0x02, 0x00, 0x60};
  const Intake in = ReadCmd(cmd, "/some/dir/my-prog99.cmd");
  ASSERT_EQ(in.tapes.size(), 1u);
  EXPECT_EQ(in.tapes[0].raw, test::SystemTape("MYPROG", {{0x6000, {0xC9}}}, 0x6000, kRomLeaderL2));
  // Shorter names are filled with blanks to the tape's six characters.
  EXPECT_EQ(ReadCmd(cmd, "ab.cmd").tapes.at(0).raw,
            test::SystemTape("AB    ", {{0x6000, {0xC9}}}, 0x6000, kRomLeaderL2));
}

TEST(ReadCmd, OpensWithoutTransferRecordAndSaysSo) {
  const Bytes cmd = {0x01, 0x03, 0x00, 0x60, 0xC9};
  const Intake in = ReadCmd(cmd, "a.cmd");
  ASSERT_FALSE(in.failure);
  ASSERT_EQ(in.notes.size(), 1u);
  EXPECT_NE(in.notes[0].find("no transfer record"), std::string::npos);
  // Worked out: 60h + C9h = 129h, of which the low byte 29h is kept. The address's low byte is 00h
  // and adds nothing.
  EXPECT_EQ(in.tapes.at(0).raw.back(), (0x60 + 0xC9) & 0xFF);  // the block's checksum: no 78h record follows
}

// In the first case the count of 5 asks for two address and three data bytes, but only one data
// byte is there, so 2 are missing. In the third, the load record fills bytes 0 to 4 and the next
// one, at byte 5, has no count.
TEST(ReadCmd, RefusesRecordsPastItsEnd) {
  const struct {
    Bytes cmd;
    const char* says;
  } cases[] = {
      {{0x01, 0x05, 0x00, 0x60, 0xC9}, "runs 2 bytes past its end"},
      {{0x01, 0x00, 0x00, 0x60}, "runs 254 bytes past its end"},  // 00h: 256 data bytes
      {{0x01, 0x03, 0x00, 0x60, 0xC9, 0x02}, "ends inside the record at byte 5"},
      {{0x05, 0x01, 'A'}, "has no load record"},
  };
  for (const auto& c : cases) {
    const Intake in = ReadCmd(c.cmd, "a.cmd");
    ASSERT_TRUE(in.failure);
    EXPECT_NE(in.failure->find(c.says), std::string::npos) << *in.failure;
    EXPECT_TRUE(in.tapes.empty());
  }
}

TEST(ReadTokenisedBasic, KeepsTheProgramAsTheFileHoldsIt) {
  // The leading FFh marks the file and is not part of the program, and the 1Ah bytes follow its
  // end marker. Both must be gone from the tape, whose name A comes from a.bas.
  const Bytes file = Concat({{0xFF}, kBasicProgram, {0x1A, 0x1A}});
  const Intake in = ReadTokenisedBasic(file, "a.bas");
  ASSERT_FALSE(in.failure);
  EXPECT_EQ(in.tapes.at(0).raw, kLevel2Basic);
  // FFh takes one of these bytes, so the program lacks its last two and its end marker is
  // incomplete.
  const Intake cut = ReadTokenisedBasic(std::span(file).first(kBasicProgram.size() - 1), "a.bas");
  ASSERT_TRUE(cut.failure);
  EXPECT_NE(cut.failure->find("cut short"), std::string::npos);
}

// What the Level II ROM stores for typed lines, read from its memory.
TEST(TokeniseLevel2Text, CrunchesAsTheRomDoes) {
  // Some literals are split because a hex escape takes every hex digit after it: \xD5 followed by
  // 1 would be read as one number. The cases show that one blank after the line number is dropped,
  // that keywords are found inside words (TO in BOTTOM), and that ELSE and the apostrophe gain a
  // colon. ERROR must not be taken for ERR. Quoted text, REM and DATA keep their small letters.
  const struct {
    const char* line;
    Bytes text;
  } cases[] = {
      {"10   ? 2 : a=1", test::Text("  \xB2 2 : A\xD5"
                                    "1")},
      {"10 PRINT \"Hi\"", test::Text("\xB2 \"Hi\"")},
      {"10 bottom=3", test::Text("BOT\xBDM\xD5"
                                 "3")},
      {"10 data  a, b ,\"c:d\" : print", test::Text("\x88  a, b ,\"c:d\" :\x20\xB2")},
      {"10 rem  x ? y", test::Text("\x93  x ? y")},
      {"10 a=1 ' c", test::Text("A\xD5"
                                "1 :\x93\xFB c")},
      {"10 if a then 1 else 2", test::Text("\x8F A \xCA 1 :\x95 2")},
      {"10 a=1:else 2", test::Text("A\xD5"
                                   "1::\x95 2")},
      {"10 inputa:inp(1):err:erl:error 1", test::Text("\x89"
                                                      "A:\xDB(1):\xC3:\xC2:\x9E 1")},
      {"10 ifa<>bthen:", test::Text("\x8F"
                                    "A\xD6\xD4"
                                    "B\xCA:")},
      {"10 print\"unterm", test::Text("\xB2\"unterm")},
      {"10 a = 1  ", test::Text("A \xD5 1  ")},
      {"  10 a=.5e3:b=&h1f", test::Text("A\xD5.5E3:B\xD5&H1F")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TokenisedProgram p = TokeniseLevel2Text(View(c.line));
    ASSERT_FALSE(p.failure) << *p.failure;
    // The whole program is compared, so line pointers counted from 42E9h and the end marker must
    // match as well as the crunched text.
    EXPECT_EQ(p.program, test::Level2Program(0x42E9, {{10, c.text}}));
  }
}

TEST(TokeniseLevel2Text, RefusesBadLinesNamingThem) {
  // Once tokenised, REM is one byte, so with the blank and 254 letters the text takes 256.
  const std::string longLine = "20 REM " + std::string(254, 'X');
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"10 END\n" + longLine + "\n", "Line 2 of the text is 256 bytes long once tokenised"},
      {"10 END\n65530 END\n", "Line 2 of the text has line number 65530, out of range"},
      {"10 END\n\n30 END\r\n20 END\n", "Line 4 of the text (line number 20) does not follow line 30"},
      {"10 END\n10 STOP\n", "(line number 10) does not follow line 10"},
      {"10 END\nEND\n", "Line 2 of the text does not start with a line number"},
      {"\n\n", "holds no BASIC line"},
  };
  for (const auto& c : cases) {
    const TokenisedProgram p = TokeniseLevel2Text(View(c.text));
    ASSERT_TRUE(p.failure) << c.text;
    EXPECT_NE(p.failure->find(c.says), std::string::npos) << *p.failure;
    EXPECT_TRUE(p.program.empty());
  }
  // 0 and 65529 are the lowest and highest line numbers accepted; 65530 is refused above.
  EXPECT_FALSE(TokeniseLevel2Text(View("0 END\n65529 END")).failure);
  EXPECT_EQ(TokeniseLevel2Text(View("\xEF\xBB\xBF"
                                    "10 END"))
                .program,
            TokeniseLevel2Text(View("10 END")).program);
  // One byte for REM, a blank and 251 letters make 253 bytes, which still fits.
  EXPECT_FALSE(TokeniseLevel2Text(View("10 REM " + std::string(251, 'X'))).failure);
}

TEST(ReadBasicText, LevelOneKeepsTheTextAsTypedInCapitals) {
  const Intake in = ReadBasicText(View("10 print \"Hi\"\n"), "a.txt", {L1});
  ASSERT_FALSE(in.failure);
  const Bytes payload = test::Level1Lines({{10, test::Text(" PRINT \"HI\"")}});
  EXPECT_EQ(in.tapes.at(0).raw, test::Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + payload.size()),
                                                 payload, kRomLeaderL1));
}

// A file too large for any tape is not read whole, yet still said to be what it looks like.
TEST(LoadAnyTape, RefusesATapeLargerThanAnyTapeHolds) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "bitloom-intake-large.cas";
  {
    std::ofstream out(path, std::ios::binary);
    // The zeros alone fill the limit, and the byte put after them makes the file one byte too
    // large. The zeros at its start are enough to recognise a .cas tape.
    const Bytes leader(kMaxTapeImageBytes, 0x00);
    out.write(reinterpret_cast<const char*>(leader.data()), static_cast<std::streamsize>(leader.size()));
    out.put(static_cast<char>(0xA5));
  }
  Recording rec;
  TapeFileList files;
  bool recordingLoaderRan = false;
  // The callback stands in for the loader of sound recordings and only notes that it ran. An
  // oversized tape image must be refused without falling through to it.
  const AnyTapeLoad load =
      LoadAnyTape(path.string(), rec, files, {}, [&](const std::string&, Recording&, TapeFileList&) {
        recordingLoaderRan = true;
        return TapeLoad{};
      });
  // Removed before the assertions, so that a failing one does not leave the file behind.
  std::filesystem::remove(path);
  EXPECT_FALSE(recordingLoaderRan);
  ASSERT_TRUE(load.load.readFailure);
  EXPECT_EQ(load.load.readFailure->text,
            path.string() + "\nLooks like a .cas tape, but is larger than 1 MiB, more than any tape holds");
  EXPECT_FALSE(load.load.found);
  EXPECT_TRUE(files.empty());
}

// The positions an opened tape gets are where the decoder finds the same
// bytes in the recording shown for it.
TEST(OpenTapeImages, PositionsMatchTheDecoderOnTheShownRecording) {
  // The high-speed form has its own leader and sync, so the Level II leader and the one sync byte
  // after it are skipped first.
  const Bytes hi = HighSpeedRaw(std::span(kSystem).subspan(kRomLeaderL2 + 1));
  const std::vector<TapeImage> images = {{L2, kLevel2Basic}, {HI, hi}, {L1, kLevel1}};
  Recording rec;
  TapeFileList files;
  ASSERT_TRUE(OpenTapeImages(images, "x.cas", rec, files));
  TapeFileList decoded;
  // Decodes the recording afresh into a second list, which owes nothing to the positions
  // OpenTapeImages reported.
  DemodulateAll(rec, decoded);
  ASSERT_EQ(decoded.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const TapeFile& f = *files.Nth(i);
    const TapeFile& d = *decoded.Nth(i);
    EXPECT_EQ(Bytes(f.raw.begin(), f.raw.end()), images[i].raw);
    EXPECT_EQ(f.speed, d.speed);
    EXPECT_EQ(f.name, "file " + std::to_string(i + 1));
    EXPECT_EQ(f.ok, 1);
    // Samples per bit at each speed. Eight cells make one byte, so positions may differ by 672
    // samples at L1, 352 at L2 and 128 at HI.
    const std::uint32_t cell = f.speed == L1 ? 84 : f.speed == L2 ? 44 : 16;
    EXPECT_NEAR(f.dataPos, d.dataPos, 8 * cell);
    EXPECT_NEAR(f.endPos, d.endPos, 8 * cell);
    EXPECT_EQ(f.polarity, d.polarity);
    EXPECT_EQ(f.hiLevel, d.hiLevel);
    ASSERT_EQ(f.bytePositions.size(), f.raw.size());
    // Each list is indexed by its own length, so the last bytes are compared even if the decoder
    // found a different number of them.
    EXPECT_NEAR(f.bytePositions[f.raw.size() - 1], d.bytePositions[d.raw.size() - 1], 8 * cell);
    EXPECT_LE(f.endPos, rec.sampleCount);
  }
}

}  // namespace
}  // namespace bitloom
