// Every per-file kind read back by a reader of its own format: the BASIC
// file lists as the Basic tab does, the load module parses back to the
// tape's blocks and entry point, the binary image is the blocks placed at
// their addresses; TRS-80 and PC text differ only in line ends and
// characters; a converted tape decodes at its new speed to the same bytes.

#include "save/file_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "analysis/content_view.h"
#include "analysis/cp1252.h"
#include "analysis/level2_basic.h"
#include "content/file_content.h"
#include "decode/demodulator.h"
#include "decode/framing.h"
#include "save/output_sink.h"
#include "tests/disasm/external_tool.h"
#include "tests/support/tape_bytes.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

using enum TapeSpeed;
using enum TapeContent;

namespace fs = std::filesystem;
using test::Bytes;

// The tab index handed to ShowFileContent for the BASIC listing; the text test passes 1 in the
// same place for the analysis.
constexpr int kBasicTab = 2;

// Writes one file into memory through WriteExport, with the options other than kind and text style
// left at their defaults. A failed sink is reported without stopping the test, so the caller still
// gets the bytes written and compares them.
Bytes Export(TapeFile& file, SaveKind kind, bool trs80Text = true) {
  SaveOptions options;
  options.kind = kind;
  options.trs80Text = trs80Text;
  MemorySink sink;
  WriteExport(file, options, sink);
  EXPECT_FALSE(sink.failed());
  return sink.bytes();
}

// Collects the lines of a tab as strings without line ends. Text exports are compared with these
// lines, so a change to the tab must show up in the export too.
std::vector<std::string> TabLines(TapeFile& file, int tab) {
  VectorListSink sink;
  ListContext context{sink, 1, 0};
  ShowFileContent(&file, tab, context);
  return sink.lines;
}

// Low byte first: the bytes 00h 42h give 4200h. Two bytes must exist at the offset, because the
// index is not checked.
std::uint32_t Word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// A disk BASIC file listed without the producers: next pointers, line
// numbers, tokens by the keyword table.
std::vector<std::string> ListBasFile(const Bytes& bas) {
  std::vector<std::string> lines;
  EXPECT_EQ(bas.at(0), 0xFF);
  std::size_t at = 1;
  // A stored line is a two-byte next pointer, a two-byte line number, the text and a closing 00h,
  // so the text begins four bytes in. at() throws if the 00h is missing, which ends the scan.
  std::size_t firstEnd = at + 4;
  while (bas.at(firstEnd) != 0) ++firstEnd;
  // The file does not state its own load address, so it is worked back from the first next pointer
  // less the length of the first line. A 12-byte text makes a line of 4 + 12 + 1 = 17 bytes; with
  // a next pointer of 42FAh the program starts at 42E9h.
  std::uint32_t address = Word(bas, at) - static_cast<std::uint32_t>(firstEnd + 1 - at);
  while (Word(bas, at) != 0) {
    const std::uint32_t next = Word(bas, at);
    std::string line = std::to_string(Word(bas, at + 2)) + " ";
    // Bytes from 80h up are tokens, and the name table is indexed from 60h, so B2h looks up entry
    // 52h. Lower bytes are copied as characters.
    for (std::size_t p = at + 4; bas.at(p) != 0; ++p) {
      const std::uint8_t c = bas[p];
      line += c >= 0x80 ? KeywordNames[c - 0x60] : std::string(1, static_cast<char>(c));
    }
    lines.push_back(line);
    // Moves by the distance between pointers, not to the 00h just found. A next pointer that
    // disagrees with the line lengths therefore derails the listing or fails the size check at the
    // end.
    at += next - address;
    address = next;
  }
  EXPECT_EQ(at + 2, bas.size()) << "the file ends with the end marker";
  return lines;
}

// A load module taken apart. The raw length bytes are kept beside the decoded blocks because their
// wrapped values are checked separately; entry stays empty if no transfer record turns up.
struct CmdModule {
  std::string name;
  std::vector<disasm::LoadBlock> blocks;
  std::optional<std::uint16_t> entry;
  std::vector<std::uint8_t> lengthBytes;
};

// Walks the records by their type and length bytes: 05h is the name, 01h a block of data, and
// whatever else comes must be the 02h transfer record, which has to be the last thing in the file.
CmdModule ParseCmd(const Bytes& cmd) {
  CmdModule m;
  std::size_t at = 0;
  while (at + 2 <= cmd.size()) {
    const std::uint8_t type = cmd[at], length = cmd[at + 1];
    at += 2;
    if (type == 0x05) {
      m.name.assign(cmd.begin() + at, cmd.begin() + at + length);
      at += length;
    } else if (type == 0x01) {
      m.lengthBytes.push_back(length);
      // The length byte counts the two address bytes as well as the data, and values below 3 stand
      // for 256 more. So 03h means 1 data byte, 00h means 254, 01h means 255 and 02h means 256.
      const std::size_t data = (length < 3 ? length + 256u : length) - 2u;
      disasm::LoadBlock b;
      b.address = static_cast<std::uint16_t>(Word(cmd, at));
      b.bytes.assign(cmd.begin() + at + 2, cmd.begin() + at + 2 + data);
      m.blocks.push_back(b);
      at += 2 + data;
    } else {
      EXPECT_EQ(type, 0x02);
      EXPECT_EQ(length, 2);
      m.entry = static_cast<std::uint16_t>(Word(cmd, at));
      at += 2;
      EXPECT_EQ(at, cmd.size()) << "nothing follows the transfer record";
    }
  }
  return m;
}

// Test data that steps by 7 modulo 256. As 7 is odd, 256 neighbouring bytes all differ, so a
// dropped or shifted byte within a block shows. Filled(3, 250) is 250, 1, 8.
Bytes Filled(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

// A three-line program shared by the BASIC tests. Its FCh byte is the one the text test looks for
// as «FCh», and the space after 8Dh also keeps the digits of 10 out of the hex escape.
const Bytes kProgram = test::Level2Program(
    0x42E9,
    {{10, test::Text("\xB2 \"HELLO\";A$")}, {20, test::Text("A=\xFC+1:\x8D 10")}, {30, test::Text("\x80")}});

// Builds a tape file from the bytes that follow the sync byte, so one payload can serve several
// speeds. High-speed files get both the encoded raw bytes and the plain payload; other speeds get
// a raw tape alone.
void FillTape(TapeFile& file, TapeSpeed speed, TapeContent content, const Bytes& afterSync) {
  if (speed == HI) {
    test::FillTapeFile(file, HI, content, HighSpeedRaw(afterSync), afterSync);
  } else {
    // 256 zero bytes of leader and the A5h sync byte make up the 257 bytes that AfterSync strips.
    Bytes raw(256, 0x00);
    raw.push_back(0xA5);
    raw.insert(raw.end(), afterSync.begin(), afterSync.end());
    test::FillTapeFile(file, speed, content, raw);
  }
}

// Undoes the leader and sync that the tape builders put in front, leaving what FillTape expects.
// The tape must be at least 257 bytes long.
Bytes AfterSync(const Bytes& tape) { return {tape.begin() + 257, tape.end()}; }

TEST(FileExport, BasBinaryIsTheProgramInMemoryAndListsAsTheBasicTab) {
  for (TapeSpeed speed : {L2, HI}) {
    TapeFile f;
    Bytes tape = AfterSync(test::Level2BasicTape('A', kProgram));
    tape.insert(tape.end(), {0x12, 0x34});  // after the end marker: not the program's
    FillTape(f, speed, Basic, tape);
    const Bytes bas = Export(f, SaveKind::BasBinary);
    // The disk form is a single FFh and then the program bytes unchanged, next pointers included.
    // The comparison checks the bytes, and the listing below checks that the pointers in them can
    // be followed.
    Bytes expected{0xFF};
    expected.insert(expected.end(), kProgram.begin(), kProgram.end());
    EXPECT_EQ(bas, expected);
    EXPECT_EQ(ListBasFile(bas), TabLines(f, kBasicTab));
  }
}

TEST(FileExport, CmdParsesBackToTheBlocksAndEntryPoint) {
  // The sizes sit around the point where the length byte wraps, and 5400h comes after 7000h so
  // that a writer that sorted blocks by address would fail.
  const test::SystemBlock blocks[] = {
      {0x5200, Filled(256, 1)}, {0x5300, Filled(254, 2)}, {0x7000, Filled(255, 3)}, {0x5400, Filled(1, 4)}};
  const Bytes tape =
      AfterSync(test::SystemTape("GAME01", {blocks[0], blocks[1], blocks[2], blocks[3]}, 0x5210));
  for (TapeSpeed speed : {L2, HI}) {
    TapeFile f;
    FillTape(f, speed, System, tape);
    const CmdModule m = ParseCmd(Export(f, SaveKind::Cmd));
    EXPECT_EQ(m.name, "GAME01");
    ASSERT_EQ(m.blocks.size(), std::size(blocks));
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
      EXPECT_EQ(m.blocks[i].address, blocks[i].address);
      EXPECT_EQ(m.blocks[i].bytes, blocks[i].data);
    }
    // Data size plus 2, modulo 256: 256 gives 258 and so 02h, 254 gives 00h, 255 gives 01h, and 1
    // gives 03h.
    EXPECT_EQ(m.lengthBytes, (std::vector<std::uint8_t>{0x02, 0x00, 0x01, 0x03}));
    EXPECT_EQ(m.entry, 0x5210);
  }
}

// 32 bytes from FFF0h would end at 1000Fh. The first 16 fill FFF0h to FFFFh and the other 16 go on
// at 0000h, in a record with an address of its own.
TEST(FileExport, CmdStartsANewRecordWhereABlockRunsPastFFFFh) {
  const Bytes data = Filled(32, 7);
  TapeFile f;
  FillTape(f, L2, System, AfterSync(test::SystemTape("WRAP01", {{0xFFF0, data}}, 0x0000)));
  const CmdModule m = ParseCmd(Export(f, SaveKind::Cmd));
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].address, 0xFFF0);
  EXPECT_EQ(m.blocks[0].bytes, Bytes(data.begin(), data.begin() + 16));
  EXPECT_EQ(m.blocks[1].address, 0x0000);
  EXPECT_EQ(m.blocks[1].bytes, Bytes(data.begin() + 16, data.end()));
  EXPECT_EQ(m.entry, 0x0000);
}

TEST(FileExport, BinIsTheLoadedMemoryOrTheProgramOrTheBytesAfterSync) {
  // Two blocks with a gap and a later block that overwrites part of the first.
  TapeFile system;
  FillTape(system, L2, System,
           AfterSync(test::SystemTape(
               "X", {{0x6010, Filled(16, 9)}, {0x6000, Filled(8, 5)}, {0x6004, {0xEE}}}, 0)));
  // The image runs from the lowest address, 6000h, to 601Fh, although the block at 6010h comes
  // first on the tape. The gap from 6008h to 600Fh stays zero, and the later block's EEh replaces
  // the byte at 6004h.
  Bytes image(0x20, 0x00);
  const Bytes a = Filled(16, 9), b = Filled(8, 5);
  std::copy(b.begin(), b.end(), image.begin());
  image[4] = 0xEE;
  std::copy(a.begin(), a.end(), image.begin() + 0x10);
  EXPECT_EQ(Export(system, SaveKind::Bin), image);

  TapeFile basic;
  FillTape(basic, HI, Basic, AfterSync(test::Level2BasicTape('A', kProgram)));
  // Unlike the disk form, the binary image of a BASIC file has no FFh in front.
  EXPECT_EQ(Export(basic, SaveKind::Bin), kProgram);

  TapeFile unknown;
  FillTape(unknown, L2, Unknown, {0x01, 0x02, 0x03});
  EXPECT_EQ(Export(unknown, SaveKind::Bin), (Bytes{0x01, 0x02, 0x03}));

  // Level I code is loaded from 41FEh: the entry point, then the program.
  const Bytes payload = {0x00, 0x42, 0x3E, 0x01, 0xC9};
  TapeFile code;
  // The end address is one past the last byte: 41FEh plus 5 bytes is 4203h.
  test::FillTapeFile(code, L1, System, test::Level1Tape(0x41FE, 0x4203, payload));
  EXPECT_EQ(Export(code, SaveKind::Bin), payload);
  // The first two payload bytes, 00h 42h, are the entry point, low byte first. They stay in the
  // image because they are loaded like the rest.
  EXPECT_EQ(ReadContent(code).entry, 0x4200);

  // A Level I dump holds memory from 4200h round to 41FFh.
  Bytes memory = Filled(0x10000, 3);
  TapeFile dump;
  test::FillTapeFile(dump, L1, Level1Dump, test::Level1Tape(0x4200, 0x4200, memory));
  // The tape's first byte belongs to 4200h, so address 0000h lies BE00h bytes in (4200h + BE00h =
  // 10000h). The image begins there and ends with the part that came first on the tape.
  Bytes rotated(memory.begin() + 0xBE00, memory.end());
  rotated.insert(rotated.end(), memory.begin(), memory.begin() + 0xBE00);
  EXPECT_EQ(Export(dump, SaveKind::Bin), rotated);
}

TEST(FileExport, TextKindsAreTheTabsLinesAndDifferOnlyInLineEndsAndCharacters) {
  TapeFile f;
  FillTape(f, L2, Basic, AfterSync(test::Level2BasicTape('A', kProgram)));
  for (const auto& [kind, tab] :
       {std::pair{SaveKind::BasAscii, kBasicTab}, std::pair{SaveKind::Analysis, 1}}) {
    const std::vector<std::string> lines = TabLines(f, tab);
    const Bytes trs80 = Export(f, kind, true), pc = Export(f, kind, false);
    std::string expectedTrs80, expectedPc;
    // Every line gets a line end, the last one too. TRS-80 text takes a CR and leaves the
    // characters as they are; PC text takes an LF and turns Windows-1252 into UTF-8.
    for (const std::string& line : lines) {
      expectedTrs80 += line + "\r";
      expectedPc += Cp1252ToUtf8(line) + "\n";
    }
    EXPECT_EQ(std::string(trs80.begin(), trs80.end()), expectedTrs80);
    EXPECT_EQ(std::string(pc.begin(), pc.end()), expectedPc);
    // FCh lists as «FCh»: Windows-1252 bytes on the TRS-80 side, UTF-8 on the PC side.
    EXPECT_NE(expectedTrs80.find("\xAB"
                                 "FCh\xBB"),
              std::string::npos);
    // The literals are split because F and C are hex digits and would otherwise be read as part of
    // the escape before them.
    EXPECT_NE(expectedPc.find("\xC2\xAB"
                              "FCh\xC2\xBB"),
              std::string::npos);
  }
}

// A Level I program lists as its Basic tab, and its bytes are the lines as stored.
TEST(FileExport, LevelOneBasicListsAsTheBasicTabAndItsBinIsTheLines) {
  const Bytes lines = test::Level1Lines({{10, test::Text("PRINT \"HI\"")}, {20, test::Text("GOTO 10")}});
  TapeFile f;
  test::FillTapeFile(f, L1, Basic,
                     test::Level1Tape(0x4200, static_cast<std::uint16_t>(0x4200 + lines.size()), lines));
  std::string expected;
  for (const std::string& line : TabLines(f, kBasicTab)) expected += line + "\r";
  // Makes sure the tab really listed the program; otherwise an empty listing could equal an empty
  // export.
  EXPECT_NE(expected.find("GOTO 10"), std::string::npos) << expected;
  const Bytes listing = Export(f, SaveKind::BasAscii);
  EXPECT_EQ(std::string(listing.begin(), listing.end()), expected);
  EXPECT_EQ(Export(f, SaveKind::Bin), lines);
}

// Runs each export kind against each mix of speed and content. KindRefusal gives nothing for a
// kind the file can take, and otherwise a reason that must not be empty.
TEST(FileExport, KindsAreRefusedWithAReasonForFilesThatCannotTakeThem) {
  struct Row {
    TapeSpeed speed;
    TapeContent content;
    std::map<SaveKind, bool> allowed;  // the kinds not listed are refused
  };
  const Row rows[] = {
      {L2, Basic, {{SaveKind::BasBinary, true}, {SaveKind::BasAscii, true}, {SaveKind::Analysis, true}}},
      {HI, Basic, {{SaveKind::BasBinary, true}, {SaveKind::BasAscii, true}, {SaveKind::Analysis, true}}},
      {L1, Basic, {{SaveKind::BasAscii, true}, {SaveKind::Analysis, true}}},
      {L2, System, {{SaveKind::Cmd, true}, {SaveKind::Asm, true}, {SaveKind::Analysis, true}}},
      {HI, System, {{SaveKind::Cmd, true}, {SaveKind::Asm, true}, {SaveKind::Analysis, true}}},
      {L1, System, {{SaveKind::Asm, true}, {SaveKind::Analysis, true}}},
      {L1, Level1Dump, {{SaveKind::Asm, true}, {SaveKind::Analysis, true}}},
      {L2, SingleD3, {}},
      {HI, Unknown, {}},
  };
  const Bytes system = AfterSync(test::SystemTape("S", {{0x5000, {1}}}, 0x5000));
  const Bytes code = {0x00, 0x42, 0xC9};
  for (const Row& row : rows) {
    TapeFile f;
    if (row.speed == L1 && row.content == System)
      test::FillTapeFile(f, L1, System, test::Level1Tape(0x41FE, 0x4201, code));
    else if (row.content == Level1Dump)
      test::FillTapeFile(f, L1, Level1Dump, test::Level1Tape(0x4200, 0x4200, code));
    else FillTape(f, row.speed, row.content, row.content == System ? system : Bytes{0x01});
    for (const ExportKind& exported : ExportKinds()) {
      const SaveKind kind = exported.kind;
      // These three kinds are accepted in every row, so the table leaves them out. Of the map only
      // the keys count; the bool is not read.
      const bool always = kind == SaveKind::Cas || kind == SaveKind::Wav || kind == SaveKind::Bin;
      const std::optional<std::string> why = KindRefusal(f, kind);
      EXPECT_EQ(!why, always || row.allowed.count(kind) != 0)
          << SpeedLabel(row.speed) << " " << ContentLabel(row.content) << " kind " << static_cast<int>(kind);
      EXPECT_TRUE(!why || !why->empty());
    }
  }
  // A Level I tape that ends before it loads anything has nothing to disassemble.
  TapeFile empty;
  test::FillTapeFile(empty, L1, System, Bytes{0x00, 0xA5, 0x41, 0xFE});
  EXPECT_EQ(KindRefusal(empty, SaveKind::Asm), "loads no bytes to disassemble");
  TapeFile noEntry;
  // The tape stops without a transfer address, so there is nothing for a load module's closing
  // record to hold.
  FillTape(noEntry, L2, System, {0x55, 'S', 0x3C, 0x01, 0x00, 0x50, 0x01, 0x51});
  EXPECT_EQ(KindRefusal(noEntry, SaveKind::Cmd), "has no transfer address");
}

TEST(FileExport, OnlyLevelTwoAndHighSpeedConvertIntoEachOther) {
  for (TapeSpeed from : {L1, L2, HI}) {
    TapeFile f;
    FillTape(f, from, Basic, {0xD3});
    for (TapeSpeed to : {L1, L2, HI}) {
      // Keeping the speed is always possible, even at L1, as nothing is converted. A change of
      // speed is refused as soon as either end is L1.
      const bool possible = from == to || (from != L1 && to != L1);
      EXPECT_EQ(!SpeedRefusal(f, to), possible) << SpeedLabel(from) << " to " << SpeedLabel(to);
    }
  }
}

TEST(FileExport, NamesFromTheTapeOrAsSetHereWithOneOrAllExtensions) {
  // One naming case: the tape, the name set on the file, the options, and the file name they
  // should lead to.
  struct Case {
    TapeSpeed speed;
    TapeContent content;
    Bytes afterSync;
    std::string bitloomName;
    NameSource source;
    bool typeExtensions;
    SaveKind kind;
    std::optional<TapeSpeed> convert;
    std::string proposed;
  };
  const Bytes basic = AfterSync(test::Level2BasicTape('Q', kProgram));
  const Bytes system = AfterSync(test::SystemTape(" GA/ME", {{0x5000, {1}}}, 0x5000));
  const Bytes con = AfterSync(test::SystemTape("CON", {{0x5000, {1}}}, 0x5000));
  // With type extensions a name is built as name, content, speed, kind: "file 1.bas.l2.cas". A
  // conversion shows the target speed, and Unknown content adds no part. FromWav uses the name on
  // the tape, without its leading space, and falls back to the file's own name if there is none.
  // Characters Windows forbids become underscores one for one. Its device names get an underscore
  // in front, in either case and even with an extension, but "console" only starts like one and is
  // left alone.
  const Case cases[] = {
      {L2, Basic, basic, "file 1", NameSource::AsSetHere, true, SaveKind::Cas, {}, "file 1.bas.l2.cas"},
      {L2, Basic, basic, "file 1", NameSource::FromWav, true, SaveKind::Cas, {}, "Q.bas.l2.cas"},
      {L2, Basic, basic, "file 1", NameSource::FromWav, false, SaveKind::BasAscii, {}, "Q.txt"},
      {HI, Basic, basic, "file 1", NameSource::AsSetHere, true, SaveKind::BasBinary, {}, "file 1.bas.hi.bas"},
      {L2, Basic, basic, "file 1", NameSource::AsSetHere, true, SaveKind::Wav, HI, "file 1.bas.hi.wav"},
      {HI, System, system, "file 2", NameSource::FromWav, true, SaveKind::Cmd, {}, "GA_ME.sys.hi.cmd"},
      {HI, System, system, "file 2", NameSource::FromWav, false, SaveKind::Analysis, {}, "GA_ME.txt"},
      {L2,
       System,
       system,
       "a\\b\x01"
       "c",
       NameSource::AsSetHere,
       false,
       SaveKind::Bin,
       {},
       "a_b_c.bin"},
      {L2, Basic, basic, "<a:b*?|\">", NameSource::AsSetHere, false, SaveKind::Cas, {}, "_a_b_____.cas"},
      {HI, System, con, "file 2", NameSource::FromWav, false, SaveKind::Cmd, {}, "_CON.cmd"},
      {L2, Basic, basic, "nul.x", NameSource::AsSetHere, false, SaveKind::Bin, {}, "_nul.x.bin"},
      {L2, Basic, basic, "console", NameSource::AsSetHere, false, SaveKind::Bin, {}, "console.bin"},
      {L1, Basic, {0x42}, "file 3", NameSource::FromWav, false, SaveKind::Cas, {}, "file 3.cas"},
      {L2, Unknown, {0x42}, "file 4", NameSource::FromWav, true, SaveKind::Wav, {}, "file 4.l2.wav"},
  };
  for (const Case& c : cases) {
    TapeFile f;
    FillTape(f, c.speed, c.content, c.afterSync);
    f.name = c.bitloomName;
    SaveOptions options;
    options.kind = c.kind;
    options.name = c.source;
    options.typeExtensions = c.typeExtensions;
    options.speed = c.convert;
    EXPECT_EQ(ProposeSaveName(f, options), c.proposed);
  }
}

TEST(FileExport, FilesSideBySideInAFolderGetNamesOfTheirOwn) {
  TapeFile a, b, c;
  for (TapeFile* f : {&a, &b, &c}) FillTape(*f, L2, Basic, AfterSync(test::Level2BasicTape('A', kProgram)));
  // The bad file gets "(bad)" in its name, so it no longer clashes with the others and needs no
  // number. All three carry the name A on tape, and FromWav ignores the "B" set below.
  c.ok = 0;
  b.name = "B";
  SaveOptions options;
  options.kind = SaveKind::BasAscii;
  options.name = NameSource::FromWav;
  options.typeExtensions = false;
  EXPECT_EQ(ProposeFolderNames({&a, &b, &c}, options),
            (std::vector<std::string>{"A.txt", "A (2).txt", "A(bad).txt"}));
  options.name = NameSource::AsSetHere;
  a.name = "b";
  // Names that differ only in case count as the same, since a Windows folder could not hold both.
  EXPECT_EQ(ProposeFolderNames({&a, &b}, options), (std::vector<std::string>{"b.txt", "B (2).txt"}));
}

// The source assembles (Debian's pasmo) to exactly the loaded memory image.
TEST(FileExport, AsmAssemblesToTheLoadedBytes) {
  BITLOOM_NEED_TOOL("pasmo");
  const Bytes code = {0x21, 0x00, 0x3C, 0x3E, 0x41, 0x77, 0x23, 0x10, 0xFC, 0xCD, 0x33, 0x00,
                      0xDD, 0x7E, 0x05, 0xED, 0xB0, 0xC3, 0x00, 0x52, 0x18, 0xF0, 0x01, 0x02};
  // The blocks leave gaps and the one at 5280h comes last on the tape, so the source has to place
  // code by address. The image runs from 5200h to 5327h.
  TapeFile system;
  FillTape(system, HI, System,
           AfterSync(test::SystemTape("GAME01", {{0x5200, code}, {0x5300, Filled(40, 3)}, {0x5280, {0xC9}}},
                                      0x5200)));
  Bytes level1 = {0x00, 0x42};
  level1.insert(level1.end(), code.begin(), code.end());
  TapeFile l1code;
  test::FillTapeFile(l1code, L1, System,
                     test::Level1Tape(0x41FE, static_cast<std::uint16_t>(0x41FE + level1.size()), level1));
  TapeFile dump;
  test::FillTapeFile(dump, L1, Level1Dump, test::Level1Tape(0x4200, 0x4200, Filled(0x10000, 5)));

  test::ToolDir dir;
  int n = 0;
  for (TapeFile* f : {&system, &l1code, &dump}) {
    // Verbose and timing comments must not change a single assembled byte, so both forms are
    // compared with the same image.
    for (bool comments : {false, true}) {
      SCOPED_TRACE(std::to_string(n));
      SaveOptions options;
      options.kind = SaveKind::Asm;
      // The assembler runs on the PC, so it gets LF line ends and UTF-8.
      options.trs80Text = false;
      options.verbose = options.timing = comments;
      MemorySink sink;
      WriteExport(*f, options, sink);
      const std::string name = "f" + std::to_string(n++);
      dir.WriteBytes(name + ".asm", sink.bytes());
      const test::CommandResult r =
          test::RunCommand("pasmo --bin " + dir.File(name + ".asm") + " " + dir.File(name + ".bin"));
      // Stops here on an assembler error, since the output file read next may not exist.
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(dir.ReadBytes(name + ".bin") == Export(*f, SaveKind::Bin))
          << "source differs from the image";
    }
  }
}

// Gives each test an empty folder under the system's temporary directory. The name is fixed, so
// SetUp can clear what an interrupted run left behind.
class ConvertedWav : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "bitloom-converted-wav";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A Model III loads the converted tape at its new speed: the decoder finds the
// same bytes after the sync byte.
TEST_F(ConvertedWav, DecodesAtTheTargetSpeedToTheSameBytesAfterSync) {
  const Bytes basic = AfterSync(test::Level2BasicTape('A', kProgram));
  const Bytes system = AfterSync(test::SystemTape("GAME01", {{0x5200, Filled(200, 1)}}, 0x5200));
  for (TapeSpeed from : {L2, HI}) {
    // Each pass converts to the other of the two speeds, so both directions are covered.
    const TapeSpeed to = from == L2 ? HI : L2;
    TapeFileList files;
    FillTape(*files.AppendNew(), from, Basic, basic);
    FillTape(*files.AppendNew(), from, System, system);
    for (TapeFile* f = files.head(); f; f = f->next.get()) f->selected = 1;
    SaveOptions options;
    options.kind = SaveKind::Wav;
    options.pauseSeconds = 1;
    options.speed = to;
    const std::string path = (dir_ / "converted.wav").string();
    ASSERT_FALSE(WriteSave(files, options, path));

    Recording rec;
    ASSERT_FALSE(LoadWav(path, rec));
    TapeFileList decoded;
    DemodulateAll(rec, decoded);
    // Must hold before the loop, which indexes the two expected payloads by position.
    ASSERT_EQ(decoded.size(), 2u);
    const Bytes* expected[] = {&basic, &system};
    int i = 0;
    for (TapeFile* d = decoded.head(); d; d = d->next.get(), ++i) {
      // Framing and classifying come before ReadContent, because the demodulator's output has not
      // yet been split into leader, sync and payload.
      FrameAndClassify(*d);
      EXPECT_EQ(d->speed, to);
      const std::span<const std::uint8_t> after = ReadContent(*d).payload;
      Bytes got(after.begin(), after.end());
      // The zero bits that fill a high-speed tape's last byte read back as
      // one more 00h, on any tape.
      if (to == HI && got.size() == expected[i]->size() + 1 && got.back() == 0x00) got.pop_back();
      EXPECT_EQ(got, *expected[i]);
    }

    // The CAS holds the same converted tapes.
    options.kind = SaveKind::Cas;
    const std::string cas = (dir_ / "converted.cas").string();
    ASSERT_FALSE(WriteSave(files, options, cas));
    std::ifstream in(cas, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), {}};
    // The CAS is the converted raw tapes end to end. The pause still set in the options adds no
    // bytes to it.
    Bytes joined = RawAtSpeed(*files.head(), to);
    const Bytes second = RawAtSpeed(*files.Nth(1), to);
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(written, joined);
  }
}

}  // namespace
}  // namespace bitloom
