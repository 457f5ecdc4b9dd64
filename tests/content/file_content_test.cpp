/*
 * Checks how a tape file's bytes are read into a content model with its kind, name, lines, blocks,
 * entry address, faults and verdict. Small tapes are built in memory, some damaged at known
 * offsets, put into a TapeFile by Fill and read by ReadContent. A table of cases pins the faults
 * and their byte spans, and single tests pin the details of the clean readings. The last test
 * sends many cut and damaged tapes through both ApplyVerdict and ShowFileContent and demands the
 * same answer. Expected offsets are written as plain numbers, so a change to a shared tape below
 * moves the spans of the cases built on it.
 */
#include "content/file_content.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/content_view.h"
#include "decode/framing.h"
#include "samples/sample_tapes.h"
#include "tests/support/tape_bytes.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

struct Made {
  TapeFile file;
  FileContent content;
};

// HI files are given as their de-framed bytes; raw is what the tape carries.
void Fill(TapeFile& file, TapeSpeed speed, TapeContent type, const Bytes& bytes, std::uint8_t partial = 0) {
  // At HI the file gets both forms, the framed raw bytes and the de-framed ones, because spans are
  // reported in either numbering. At the other speeds a single set of bytes serves for both.
  if (speed == HI) {
    const std::vector<std::uint8_t> raw = HighSpeedRaw(bytes);
    FillTapeFile(file, speed, type, raw, bytes);
  } else {
    FillTapeFile(file, speed, type, bytes);
  }
  // Zero stands for a complete last byte; the table uses 1 to provoke PartialLastByte.
  file.partialLastByte = partial;
}

// The tape comes in by value here and in the next two helpers, so the shared constants stay as
// they are and the calls can be nested.
Bytes Plus(Bytes a, std::initializer_list<std::uint8_t> more) {
  a.insert(a.end(), more);
  return a;
}
// Drops bytes from the end. The count must not exceed the size, or the unsigned subtraction wraps
// to a huge length. To keep a fixed number instead, pass the size less that number: Cut(basic,
// basic.size() - 7) leaves the leader, the sync byte and two D3h bytes.
Bytes Cut(Bytes a, std::size_t drop) {
  a.resize(a.size() - drop);
  return a;
}
// Overwrites one byte without moving the others, so all later offsets still hold. The index is not
// checked and must lie inside the tape.
Bytes With(Bytes a, std::size_t at, std::uint8_t value) {
  a[at] = value;
  return a;
}

// The first line takes 10 bytes: two for the next pointer, two for the number, five of text and
// the closing 00h. The second takes 6, so it starts at 42E9h + 10 = 42F3h.
const Bytes kProgram = Level2Program(0x42E9, {{10, Text("\xB2\"HI\"")}, {20, Text("\x80")}});
// The tape is 44 bytes long, and the second block loads right behind the first, at 5200h + 16 =
// 5210h. All data bytes of the first block are 11h, so setting byte 31, the last of them, to 00h
// makes the checksum at 32 fail.
const Bytes kSystem =
    SystemTape("GAME01", {{0x5200, Bytes(16, 0x11)}, {0x5210, {0xC3, 0x00, 0x52}}}, 0x5200, 4);
// Must stay above kLevel1, which reads its size and bytes: constants at namespace scope in one
// file are initialised in the order they are written.
const Bytes kLevel1Program = Level1Lines({{10, Text("PRINT 1")}, {20, Text("END")}});
// The end address is the start plus the program's length, one past the last byte loaded. The
// header takes nine bytes: four of leader, the sync byte, then the start and end addresses, high
// byte first.
const Bytes kLevel1 =
    Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + kLevel1Program.size()), kLevel1Program, 4);
// The first two data bytes land at 41FEh and hold the entry address, low byte first: 00h 42h gives
// 4200h. The three code bytes follow at 4200h itself, and the end address is 41FEh + 5 = 4203h.
const Bytes kCode = Level1Tape(0x41FE, 0x41FE + 5, Bytes{0x00, 0x42, 0xC3, 0x00, 0x42}, 4);

// One expected fault. The span is half open, so {8, 9} means byte 8 alone, and it counts in
// content bytes, which for HI are the de-framed ones.
struct FaultRow {
  FaultKind kind;
  Severity severity;
  ByteSpan bytes;
};

// One row of the table: what goes into Fill, then what ReadContent must make of it. The faults
// must be listed in the order the reader reports them, since they are compared by index.
struct Case {
  const char* name;
  TapeSpeed speed;
  TapeContent type;
  Bytes bytes;
  ContentKind kind;
  // Empty for content of no known kind, which gets no verdict at all, neither good nor bad.
  std::optional<Verdict> verdict;
  std::vector<FaultRow> faults;
  std::uint8_t partial = 0;
};

// Offsets: a 4-byte leader and A5h put the first byte after the sync byte at 5.
std::vector<Case> Cases() {
  // This is 44, one past the transfer record. A tape cut by 20 bytes therefore ends at 24, inside
  // the first block, and its Truncated fault spans 12 to 24.
  const std::uint32_t tapeEnd = static_cast<std::uint32_t>(kSystem.size());
  const std::uint32_t program = 5 + 4;  // Level II: after D3h D3h D3h and the name byte
  // The name byte sits at 8 and the program starts at 9. The second line therefore begins at
  // program + 10, its next pointer at 19 and 20, and a row that sets byte 20 to 50h turns the
  // pointer 42F9h into 50F9h.
  const Bytes basic = Level2BasicTape('A', kProgram, 4);
  // SYSTEM: the name at 6..12, block 1 (marker, count, address, 16 bytes, checksum) at 12..33,
  // block 2 at 33..41, the transfer record at 41..44.
  return {
      {"Level II BASIC, clean", L2, Basic, basic, ContentKind::Level2Basic, Verdict::AllOk, {}},
      {"HI Level II BASIC, clean",
       HI,
       Basic,
       Level2BasicTape('A', kProgram, 0),
       ContentKind::Level2Basic,
       Verdict::AllOk,
       {}},
      {"Level II name byte no letter",
       L2,
       Basic,
       With(basic, 8, '#'),
       ContentKind::Level2Basic,
       Verdict::Bad,
       {{FaultKind::BadName, Severity::Bad, {8, 9}}}},
      {"Level II cut before the name",
       L2,
       Basic,
       Cut(basic, basic.size() - 7),
       ContentKind::Level2Basic,
       Verdict::Bad,
       {{FaultKind::NoProgram, Severity::Bad, {5, 7}}}},
      {"Level II program below 42E9h",
       L2,
       Basic,
       Level2BasicTape('A', Level2Program(0x4000, {{10, Text("\x80")}}), 4),
       ContentKind::Level2Basic,
       Verdict::Bad,
       {{FaultKind::StartTooLow, Severity::Bad, {program, program + 2}}}},
      {"Level II next pointer far off",
       L2,
       Basic,
       With(basic, program + 11, 0x50),
       ContentKind::Level2Basic,
       Verdict::Bad,
       // The line then runs on into the end marker, whose 00h bytes LIST does not show.
       {{FaultKind::BadNextPointer, Severity::Bad, {program + 10, program + 12}},
        {FaultKind::HiddenText, Severity::Suspicious, {program + 15, program + 18}}}},
      {"Level II lines out of order",
       L2,
       Basic,
       Level2BasicTape('A', Level2Program(0x42E9, {{20, Text("\x80")}, {10, Text("\x80")}}), 4),
       ContentKind::Level2Basic,
       Verdict::Bad,
       {{FaultKind::LineOrder, Severity::Bad, {program + 8, program + 10}}}},
      {"Level II 00h inside a line",
       L2,
       Basic,
       Level2BasicTape('A', Level2Program(0x42E9, {{10, Text("\x80")}, {20, Bytes{0xB2, 0x00, 'X'}}}), 4),
       ContentKind::Level2Basic,
       Verdict::Suspicious,
       {{FaultKind::HiddenText, Severity::Suspicious, {program + 11, program + 14}}}},

      {"SYSTEM, clean", L2, System, kSystem, ContentKind::System, Verdict::AllOk, {}},
      {"HI SYSTEM, clean",
       HI,
       System,
       SystemTape("GAME01", {{0x5200, {1, 2}}}, 0x5200, 0),
       ContentKind::System,
       Verdict::AllOk,
       {}},
      {"SYSTEM checksum wrong",
       L2,
       System,
       With(kSystem, 31, 0x00),
       ContentKind::System,
       Verdict::Bad,
       {{FaultKind::BlockChecksum, Severity::Bad, {12, 33}}}},
      {"SYSTEM cut inside a block",
       L2,
       System,
       Cut(kSystem, 20),
       ContentKind::System,
       Verdict::Bad,
       {{FaultKind::Truncated, Severity::Bad, {12, tapeEnd - 20}}}},
      {"SYSTEM cut inside the transfer record",
       L2,
       System,
       Cut(kSystem, 1),
       ContentKind::System,
       Verdict::Bad,
       {{FaultKind::Truncated, Severity::Bad, {41, tapeEnd - 1}}}},
      {"SYSTEM short name",
       L2,
       System,
       SystemTape("GAME", {{0x5200, {1}}}, 0x5200, 4),
       ContentKind::System,
       Verdict::Suspicious,
       {{FaultKind::NameLength, Severity::Suspicious, {6, 10}}}},
      {"SYSTEM stray bytes between blocks",
       L2,
       System,
       [] {
         // The two bytes go in exactly where the first block ends, so the second block moves to 35
         // intact. Reading finds its way back to it, which makes this merely suspicious; the next
         // row has nothing valid after the same bytes and is bad.
         Bytes t = kSystem;
         t.insert(t.begin() + 33, {0x01, 0x02});
         return t;
       }(),
       ContentKind::System,
       Verdict::Suspicious,
       {{FaultKind::StrayData, Severity::Suspicious, {33, 35}}}},
      {"SYSTEM garbage after the name",
       L2,
       System,
       Plus(Bytes(kSystem.begin(), kSystem.begin() + 33), {0x01, 0x02}),
       ContentKind::System,
       Verdict::Bad,
       {{FaultKind::Garbage, Severity::Bad, {33, 35}}}},
      {"SYSTEM stray bytes after the name count as name",
       L2,
       System,
       Plus(Bytes(kSystem.begin(), kSystem.begin() + 12), {0x01, 0x02}),
       ContentKind::System,
       Verdict::Suspicious,
       {{FaultKind::NameLength, Severity::Suspicious, {6, 14}}}},
      {"SYSTEM data after the transfer record",
       L2,
       System,
       Plus(kSystem, {1, 2}),
       ContentKind::System,
       Verdict::Suspicious,
       {{FaultKind::DataAfterEnd, Severity::Suspicious, {tapeEnd, tapeEnd + 2}}}},
      {"SYSTEM last byte incomplete",
       L2,
       System,
       kSystem,
       ContentKind::System,
       Verdict::Suspicious,
       {{FaultKind::PartialLastByte, Severity::Suspicious, {tapeEnd - 1, tapeEnd}}},
       1},

      {"Level I BASIC, clean", L1, Basic, kLevel1, ContentKind::Level1Basic, Verdict::AllOk, {}},
      {"Level I BASIC checksum wrong",
       L1,
       Basic,
       With(kLevel1, kLevel1.size() - 1, 0),
       ContentKind::Level1Basic,
       Verdict::Bad,
       {{FaultKind::Checksum,
         Severity::Bad,
         {static_cast<std::uint32_t>(kLevel1.size() - 1), static_cast<std::uint32_t>(kLevel1.size())}}}},
      {"Level I BASIC lower-case letters",
       L1,
       Basic,
       With(With(kLevel1, 11, 'r'), 12, 'i'),
       ContentKind::Level1Basic,
       Verdict::Bad,
       {{FaultKind::BadCharacter, Severity::Bad, {11, 13}},
        {FaultKind::Checksum,
         Severity::Bad,
         {static_cast<std::uint32_t>(kLevel1.size() - 1), static_cast<std::uint32_t>(kLevel1.size())}}}},
      {"Level I stray byte before the sync byte",
       L1,
       Basic,
       [] {
         // Inserting at 4 puts the byte between the last leader zero and the sync byte, which
         // moves to 5 along with everything after it shifting by one.
         Bytes t = kLevel1;
         t.insert(t.begin() + 4, 0x17);
         return t;
       }(),
       ContentKind::Level1Basic,
       Verdict::Bad,
       {{FaultKind::StrayBeforeSync, Severity::Bad, {4, 5}}}},
      {"Level I BASIC end address past 4K",
       L1,
       Basic,
       Level1Tape(0x4200, 0x5001, Bytes(0xE01, 0x20), 4),
       ContentKind::Level1Basic,
       Verdict::Bad,
       // Spaces hold no line end: the text runs into the checksum.
       {{FaultKind::StopAddress, Severity::Suspicious, {7, 9}},
        {FaultKind::Truncated, Severity::Bad, {9, 9 + 0xE01 + 1}}}},
      {"Level I code, clean", L1, System, kCode, ContentKind::Level1Code, Verdict::AllOk, {}},
      {"Level I code entry in the ROM",
       L1,
       System,
       Level1Tape(0x41FE, 0x41FE + 3, Bytes{0x00, 0x02, 0xC9}, 4),
       ContentKind::Level1Code,
       Verdict::Suspicious,
       {{FaultKind::EntryAddress, Severity::Suspicious, {9, 11}}}},
      {"Level I code end address mismatch",
       L1,
       System,
       With(kCode, 8, 0x10),
       ContentKind::Level1Code,
       Verdict::Bad,
       {{FaultKind::StopAddress, Severity::Bad, {7, 9}}}},
      {"Level I code cut before the entry",
       L1,
       System,
       Bytes{0, 0, 0, 0, 0xA5, 0x41, 0xFE, 0x42, 0x00, 0x00},
       ContentKind::Level1Code,
       Verdict::Bad,
       {{FaultKind::StopAddress, Severity::Bad, {7, 9}}, {FaultKind::Truncated, Severity::Bad, {9, 10}}}},
      {"Level I code entry in the screen RAM",
       L1,
       System,
       Level1Tape(0x41FE, 0x41FE + 3, Bytes{0x00, 0x3C, 0xC9}, 4),
       ContentKind::Level1Code,
       Verdict::Bad,
       {{FaultKind::EntryAddress, Severity::Bad, {9, 11}}}},
      {"Level I dump whose checksum fails",
       L1,
       Level1Dump,
       With(Level1Tape(0x4200, 0x4200, Bytes(0x10000, 0x01), 4), 9 + 0x10000, 0x01),
       ContentKind::Level1Dump,
       Verdict::Bad,
       {{FaultKind::Checksum, Severity::Bad, {9 + 0x10000, 9 + 0x10001}}}},
      {"Level I dump cut short",
       L1,
       Level1Dump,
       Level1Tape(0x4200, 0x4200, Bytes(100, 0x00), 4),
       ContentKind::Level1Dump,
       Verdict::Bad,
       {{FaultKind::Truncated, Severity::Bad, {9, 110}}}},
      {"data of no known kind",
       L2,
       SingleD3,
       Bytes{0, 0, 0xA5, 0xD3, 1, 2},
       ContentKind::Data,
       std::nullopt,
       {}},
  };
}

// Needs no state of its own; it only ties the test body to the Case parameter.
class ContentCases : public ::testing::TestWithParam<Case> {};

TEST_P(ContentCases, KindVerdictAndFaultsWithTheirBytes) {
  const Case& c = GetParam();
  // The generated tests are told apart by their index only, so the row's name has to be added to
  // any failure message.
  SCOPED_TRACE(c.name);
  TapeFile file;
  Fill(file, c.speed, c.type, c.bytes, c.partial);
  const FileContent content = ReadContent(file);
  EXPECT_EQ(content.kind, c.kind);
  // Collects the faults actually found as text, with the kind as its enum number. It has to be in
  // the trace before the checks below, so that a wrong number of faults still shows which ones
  // there were.
  std::string found;
  for (const Fault& f : content.faults)
    found += std::to_string(static_cast<int>(f.kind)) +
             (f.severity == Severity::Bad ? " bad " : " suspicious ") + std::to_string(f.bytes.first) + ".." +
             std::to_string(f.bytes.end) + "; ";
  SCOPED_TRACE(found);
  EXPECT_EQ(content.verdict(), c.verdict);
  // Stops the test here on a mismatch, because the loop would otherwise index past the end of the
  // shorter list.
  ASSERT_EQ(content.faults.size(), c.faults.size());
  for (std::size_t i = 0; i < c.faults.size(); ++i) {
    EXPECT_EQ(content.faults[i].kind, c.faults[i].kind) << i;
    EXPECT_EQ(content.faults[i].severity, c.faults[i].severity) << i;
    EXPECT_EQ(content.faults[i].bytes, c.faults[i].bytes) << i;
    // Outside HI the raw bytes are the content bytes, so both spans must be equal. At HI raw has
    // its own leader and nine bits for each byte; HighSpeedSpansCoverTheFramedBitsInRaw works out
    // that case.
    if (c.speed != HI) {
      EXPECT_EQ(content.faults[i].raw, c.faults[i].bytes) << i;
    }
  }
}

// Rows are numbered by position, so a row added in the middle renames the tests after it.
INSTANTIATE_TEST_SUITE_P(Table, ContentCases, ::testing::ValuesIn(Cases()));

TEST(FileContent, SystemTapeBlocksEntryAndName) {
  TapeFile file;
  Fill(file, L2, System, kSystem);
  const FileContent c = ReadContent(file);
  EXPECT_EQ(c.name, "GAME01");
  EXPECT_EQ(c.leaderZeros, 4u);
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.blocks[0].load.address, 0x5200);
  EXPECT_EQ(c.blocks[0].load.bytes, Bytes(16, 0x11));
  // The whole block runs from its marker at 12 through its checksum at 32. The data span below
  // leaves out marker, count and two address bytes in front and the checksum behind.
  EXPECT_EQ(c.blocks[0].bytes, (ByteSpan{12, 33}));
  EXPECT_EQ(c.blocks[0].data, (ByteSpan{16, 32}));
  EXPECT_EQ(c.blocks[0].check, Check::Holds);
  EXPECT_EQ(c.blocks[1].load.address, 0x5210);
  EXPECT_EQ(c.blocks[1].check, Check::Holds);
  EXPECT_EQ(c.entry, 0x5200);
  // Only the two address bytes; the record's marker at 41 is not part of the span.
  EXPECT_EQ(c.entryBytes, (ByteSpan{42, 44}));

  // A block cut short keeps what is there and has no checksum.
  TapeFile cut;
  Fill(cut, L2, System, Cut(kSystem, 20));
  const FileContent d = ReadContent(cut);
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].check, Check::Missing);
  EXPECT_EQ(d.blocks[0].count, 16u);
  // 44 - 20 leaves 24 bytes, of which 16 come before the data, so 8 are kept while the count still
  // says 16.
  EXPECT_EQ(d.blocks[0].load.bytes.size(), kSystem.size() - 20 - 16);
  // The cut took away the transfer record, the only source of the entry address.
  EXPECT_FALSE(d.entry);
}

TEST(FileContent, HighSpeedSpansCoverTheFramedBitsInRaw) {
  // De-framed byte i is stream bits 9i..9i+8 after the 257 leader and sync bytes.
  const Bytes tape = With(SystemTape("GAME01", {{0x5200, Bytes(16, 0x11)}}, 0x5200, 0), 27, 0);
  TapeFile file;
  Fill(file, HI, System, tape);
  const FileContent c = ReadContent(file);
  ASSERT_EQ(c.faults.size(), 1u);
  EXPECT_EQ(c.faults[0].bytes, (ByteSpan{7, 28}));
  // Byte 7 starts at bit 63, in raw byte 257 + 7 = 264. Byte 27 ends at bit 251, in raw byte 257 +
  // 31 = 288, so the span is 264 to 289. The ends share raw bytes with their neighbours, hence the
  // rounding outwards.
  EXPECT_EQ(c.faults[0].raw, (ByteSpan{257 + 63 / 8, 257 + (9 * 28 - 1) / 8 + 1}));
  // Changing any raw bit of the block in raw shows in the span.
  EXPECT_EQ(c.blocks[0].raw, c.faults[0].raw);
  // Raw byte 267 lies inside the block's span, while 257 is the first framed byte and comes before
  // it.
  EXPECT_EQ(c.FaultsAt(257 + 10).size(), 1u);
  EXPECT_TRUE(c.FaultsAt(257).empty());
}

TEST(FileContent, Level2LineChainAndProgram) {
  TapeFile file;
  Fill(file, L2, Basic, Level2BasicTape('A', kProgram, 4));
  const FileContent c = ReadContent(file);
  EXPECT_EQ(c.name, "A");
  EXPECT_EQ(c.start, 0x42E9);
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[0].number, 10);
  EXPECT_EQ(c.lines[0].address, 0x42E9);
  EXPECT_EQ(c.lines[0].next, 0x42E9 + 4 + 5 + 1);
  EXPECT_EQ(c.lines[0].bytes, (ByteSpan{9, 19}));
  EXPECT_EQ(c.lines[0].text, (ByteSpan{13, 18}));
  EXPECT_EQ(c.lines[1].number, 20);
  EXPECT_EQ(c.lines[1].address, 0x42E9 + 10);
  EXPECT_TRUE(c.lines[1].linked);
  // The program is the part after the name byte, byte for byte, with its end marker.
  EXPECT_EQ(Bytes(c.program.begin(), c.program.end()), kProgram);

  // A blank name byte is no name.
  TapeFile blank;
  Fill(blank, L2, Basic, Level2BasicTape(' ', kProgram, 4));
  EXPECT_EQ(ReadContent(blank).name, "");
}

TEST(FileContent, Level1LinesLoadsAndEntry) {
  TapeFile basic;
  Fill(basic, L1, Basic, kLevel1);
  const FileContent b = ReadContent(basic);
  ASSERT_EQ(b.lines.size(), 2u);
  EXPECT_EQ(b.lines[0].number, 10);
  EXPECT_EQ(b.lines[1].number, 20);
  // Nine header bytes and two for the line number come first; the seven characters of PRINT 1 end
  // before the line end at 18.
  EXPECT_EQ(b.lines[0].text, (ByteSpan{11, 18}));
  EXPECT_EQ(Bytes(b.program.begin(), b.program.end()), kLevel1Program);
  // A BASIC program is given as lines and program bytes, not as memory blocks.
  EXPECT_TRUE(b.blocks.empty());

  TapeFile code;
  Fill(code, L1, System, kCode);
  const FileContent c = ReadContent(code);
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].load.address, kLevel1CodeStart);
  EXPECT_EQ(c.blocks[0].load.bytes, (Bytes{0x00, 0x42, 0xC3, 0x00, 0x42}));
  EXPECT_EQ(c.blocks[0].check, Check::Holds);
  // Taken from the first two loaded bytes, not from the load address 41FEh.
  EXPECT_EQ(c.entry, 0x4200);
  const disasm::Program p = LoadedProgram(c);
  EXPECT_EQ(p.entry, 0x4200);
  // The image starts at the lowest loaded address, so the two entry bytes are in it as well.
  EXPECT_EQ(MemoryImage(c), (Bytes{0x00, 0x42, 0xC3, 0x00, 0x42}));
}

// Four bytes from FFFEh fill FFFEh, FFFFh, 0000h and 0001h, so the image has to cover the full
// 64K.
TEST(FileContent, MemoryImageWrapsPastFFFFh) {
  TapeFile file;
  Fill(file, L2, System, SystemTape("WRAP01", {{0xFFFE, {1, 2, 3, 4}}, {0x0010, {9}}}, 0x0000, 0));
  // Starts as a wrong value, so the check for 0 proves that MemoryImage wrote it.
  std::uint16_t lowest = 1;
  const std::vector<std::uint8_t> memory = MemoryImage(ReadContent(file), &lowest);
  EXPECT_EQ(lowest, 0);
  ASSERT_EQ(memory.size(), 0x10000u);
  // Since the lowest address is 0, an index into the image is the address itself.
  EXPECT_EQ(memory[0xFFFE], 1);
  EXPECT_EQ(memory[0x0001], 4);
  EXPECT_EQ(memory[0x0010], 9);
}

// Two routes, one answer: the CLI takes a file's verdict from the model, the
// window from showing its analysis; on every cut and on damaged copies of
// each kind of file they agree, and clear ok alike.
TEST(FileContent, VerdictIsTheShownAnalysisVerdictOnDamagedFiles) {
  struct Base {
    TapeSpeed speed;
    TapeContent type;
    Bytes bytes;
  };
  std::vector<Base> bases = {
      {L2, Basic, Level2BasicTape('A', kProgram, 4)},
      {HI, Basic, Level2BasicTape('A', kProgram, 0)},
      {L2, System, kSystem},
      {HI, System, SystemTape("GAME01", {{0x5200, {1, 2}}}, 0x5200, 0)},
      {L1, Basic, kLevel1},
      {L1, System, kCode},
      {L1, Level1Dump, Level1Tape(0x4200, 0x4200, Bytes(300, 0x20), 4)},
  };
  // Content of no known kind is left out because it has no verdict, which the loop below insists
  // on. The rows' partial flag is not carried over, as both values are tried for every variant.
  for (const Case& c : Cases())
    if (c.kind != ContentKind::Data) bases.push_back({c.speed, c.type, c.bytes});
  for (const SampleTape& sample : SampleTapes()) {
    TapeFile f;
    f.speed = sample.speed;
    f.raw.AssignCopy(sample.raw.data(), sample.raw.size());
    // Fills in the content type, and for high speed the framed bytes, both of which are read next.
    FrameAndClassify(f);
    // Fill frames HI bytes itself, so it must be given the de-framed form; passing raw would frame
    // them twice.
    const LedgerBytes& bytes = sample.speed == HI ? f.framed : f.raw;
    bases.push_back({sample.speed, f.contentType, Bytes(bytes.begin(), bytes.end())});
  }
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 random(23);
  // About half the damage is drawn from these values, among them the sync byte A5h and the D3h of
  // a Level II header, as purely random bytes would seldom hit them.
  const std::uint8_t interesting[] = {0x00, 0x0D, 0x3A, 0x3C, 0x78, 0x93, 0x95, 0xA5, 0xD3, 0xFB, 0xFF};
  std::size_t compared = 0;
  for (const Base& base : bases) {
    std::vector<Bytes> variants;
    // Starts with the empty tape. Up to 400 bytes every length is tried, the full one included;
    // longer tapes go in steps of 7, which still makes 9364 cuts of the 65546-byte dump.
    for (std::size_t n = 0; n <= base.bytes.size(); n += base.bytes.size() > 400 ? 7 : 1)
      variants.emplace_back(base.bytes.begin(), base.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    for (int i = 0; i < 300; ++i) {
      Bytes v = base.bytes;
      // Changes one, two or three bytes in turn. The same place may be hit twice, or a byte
      // replaced by its own value.
      for (int k = 0; k <= i % 3; ++k) {
        // A base must not be empty, or this divides by zero.
        const std::size_t at = random() % v.size();
        v[at] = (random() & 1) ? interesting[random() % sizeof interesting]
                               : static_cast<std::uint8_t>(random() & 0xFF);
      }
      variants.push_back(std::move(v));
    }
    for (const Bytes& v : variants) {
      for (const std::uint8_t partial : {std::uint8_t{0}, std::uint8_t{1}}) {
        // Each route gets a file of its own, because both set ok and one result must not cover up
        // the other.
        TapeFile shown;
        Fill(shown, base.speed, base.type, v, partial);
        TapeFile asked;
        Fill(asked, base.speed, base.type, v, partial);
        VectorListSink sink;
        ListContext context{sink, 8, 0};
        ShowFileContent(&shown, DefaultViewTab(&shown), context);
        const std::optional<Verdict> verdict = ApplyVerdict(asked);
        ASSERT_TRUE(verdict);
        // Guards the call to back below, where the verdict is expected as the last line shown.
        ASSERT_FALSE(sink.lines.empty());
        ASSERT_EQ(VerdictText(*verdict), sink.lines.back())
            << "speed " << static_cast<int>(base.speed) << " type " << static_cast<int>(base.type) << " size "
            << v.size();
        ASSERT_EQ(asked.ok, shown.ok);
        ++compared;
      }
    }
  }
  // Fails if the bases or variants ever dwindle to a token run. The damaged copies alone give 300
  // * 2 = 600 comparisons for each base, with the cuts on top.
  EXPECT_GT(compared, 20000u) << compared;
}

}  // namespace
}  // namespace bitloom::test
