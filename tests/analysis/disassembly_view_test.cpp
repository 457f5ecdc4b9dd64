// The Disassembly tab: what each kind of file loads and where it starts, the
// listing's extent, and the SYSTEM tapes of the tests assembled back to the
// bytes they load.

#include "analysis/disassembly_view.h"
#include "content/file_content.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/system_tape.h"
#include "decode/framing.h"
#include "disasm/assembly_source.h"
#include "samples/sample_tapes.h"
#include "tests/analysis/analysis_test_util.h"
#include "tests/disasm/assemble_back.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

// The bytes depend on the index alone, so tape and expectation can each build their own copy and
// still agree. Index 8 gives 56 + 1 = 57; the sum wraps modulo 256.
Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + (i >> 3));
  return b;
}

// The tape is fed to the loader; blocks and entry are what must come out. For a cut tape, blocks
// therefore holds the shortened data, not the data the tape was built from.
struct TapeCase {
  const char* name;
  Bytes tape;
  std::vector<SystemBlock> blocks;  // what it loads, in load order
  std::optional<std::uint16_t> entry;
  std::size_t cutTo = 0;  // the recording ends here (0: whole)
};

std::vector<TapeCase> SystemTapes() {
  // These 21 bytes end in three letters of text, so assembling back has to reproduce bytes that
  // are not meant as instructions too. The cut below counts on code.size().
  const Bytes code = {0x21, 0x00, 0x3C, 0xCD, 0xC9, 0x01, 0x3E, 0x2A, 0xCD, 0x33, 0x00,
                      0x10, 0xF9, 0x18, 0xF0, 0xC3, 0x19, 0x1A, 'E',  'N',  'D'};
  std::vector<TapeCase> cases;
  auto add = [&](const char* name, std::vector<SystemBlock> blocks, std::uint16_t entry,
                 std::size_t cut = 0) {
    Bytes tape;
    // SystemTape takes its blocks as a braced list, whose length is fixed where it is written, so
    // each count has a call of its own. Pass one to three blocks: a fourth would be expected but
    // never put on the tape, and an empty vector would be indexed out of range.
    if (blocks.size() == 1) tape = SystemTape("GAME01", {blocks[0]}, entry);
    else if (blocks.size() == 2) tape = SystemTape("GAME01", {blocks[0], blocks[1]}, entry);
    else tape = SystemTape("GAME01", {blocks[0], blocks[1], blocks[2]}, entry);
    cases.push_back({name, tape, blocks, entry, cut});
  };
  add("two contiguous blocks", {{0x5200, Counting(256)}, {0x5300, Bytes(16, 0x11)}}, 0x5200);
  add("a gap between blocks", {{0x5200, code}, {0x5400, Bytes(16, 0x11)}}, 0x5200);
  // Both later blocks fall inside the first (7000h to 70C7h), and the third starts below the
  // second. Expecting them in this order catches a loader that sorts or merges blocks.
  add("overlapping blocks", {{0x7000, Counting(200)}, {0x7010, code}, {0x7008, Bytes(4, 0xC9)}}, 0x7010);
  // Sixteen bytes fill FFF0h to FFFFh and the other 240 go on from 0000h to 00EFh.
  add("a block round the end of memory", {{0xFFF0, Counting(256)}}, 0xFFF0);
  add("entry outside the blocks", {{0x5200, code}}, 0x0000);
  add("code", {{0x6000, code}}, 0x6000);
  // Cut inside the second block: it loads what is there.
  TapeCase cut{"cut inside a block",
               SystemTape("GAME01", {{0x5200, code}, {0x5300, Counting(40)}}, 0x5200),
               {{0x5200, code}, {0x5300, Counting(10)}},
               0x5200};
  // Leader, sync byte, and the header's mark and name take 264 bytes, the whole first block 26,
  // then come the second block's 4 leading bytes and 10 of its 40 data bytes: 304 in all. The
  // transfer record is lost as well, so the expected entry is the first block's address.
  cut.tape.resize(256 + 1 + 7 + (4 + code.size() + 1) + 4 + 10);
  cut.entry = 0x5200;
  cases.push_back(cut);
  // The 16K tape of the benchmarks: 64 blocks of 256 bytes.
  TapeCase big{"16K", {}, {}, 0x5200};
  big.tape = Bytes(256, 0x00);
  big.tape.insert(big.tape.end(), {0xA5, 0x55, 'G', 'A', 'M', 'E', '0', '1'});
  for (std::uint16_t b = 0; b < 64; ++b) {
    // The addresses run without a gap from 5200h to the last block at 9100h. The sum is an int,
    // and the cast keeps the braces from rejecting it as narrowing.
    const SystemBlock block{static_cast<std::uint16_t>(0x5200 + b * 256), Counting(256)};
    const Bytes bytes = SystemBlockBytes(block);
    big.tape.insert(big.tape.end(), bytes.begin(), bytes.end());
    big.blocks.push_back(block);
  }
  // The transfer record: its type byte, then the entry address 5200h, low byte first.
  big.tape.insert(big.tape.end(), {0x78, 0x00, 0x52});
  cases.push_back(big);
  return cases;
}

TEST(DisassemblyView, SystemTapesLoadTheirBlocksAndAssembleBack) {
  for (const TapeCase& c : SystemTapes()) {
    SCOPED_TRACE(c.name);
    TapeFile file;
    FillTapeFile(file, L2, System, c.tape);
    const disasm::Program program = LoadedProgram(file);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(program.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      EXPECT_EQ(program.blocks[i].address, c.blocks[i].address);
      EXPECT_EQ(program.blocks[i].bytes, c.blocks[i].data);
    }
    EXPECT_EQ(program.entry, c.entry);
    BITLOOM_NEED_TOOL("pasmo");
    EXPECT_TRUE(AssemblesBack(program));
    EXPECT_TRUE(AssemblesBack(program, {true, true}));
  }
}

TEST(DisassemblyView, TheSampleSystemTapeAssemblesBack) {
  for (const SampleTape& sample : SampleTapes()) {
    TapeFile file;
    FillTapeFile(file, sample.speed, Unknown, sample.raw);
    // Has to run before LoadedProgram: the file starts as Unknown with only its raw bytes, and a
    // HI tape is read from its de-framed ones.
    if (FrameAndClassify(file) != System) continue;
    const disasm::Program program = LoadedProgram(file);
    ASSERT_EQ(program.blocks.size(), 1u);
    BITLOOM_NEED_TOOL("pasmo");
    EXPECT_TRUE(AssemblesBack(program));
    return;
  }
  FAIL() << "the sample holds no SYSTEM tape";
}

TEST(DisassemblyView, BadTapeIsListedAndKeepsItsVerdict) {
  Bytes tape = SystemTape("GAME01", {{0x5200, Bytes{0x3E, 0x01, 0xC9}}}, 0x5200);
  // Flipping every bit guarantees a wrong checksum, whatever the right one is.
  tape[256 + 1 + 7 + 4 + 3] ^= 0xFF;  // the checksum
  const Output analysis = RunProducer(AnalyseSystemTape, L2, System, tape);
  EXPECT_EQ(analysis.ok, 0);
  TapeFile file;
  FillTapeFile(file, L2, System, tape);
  // A fresh file with the verdict set by hand, so the last check shows that listing does not turn
  // a bad file good again.
  file.ok = 0;
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ListDisassembly(file, context);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"5200  3E 01        L5200h: LD   A,01h              >.",
                                                  "5202  C9                   RET                     ."}));
  // The first line is the widest, as it shows two bytes as text: 53 characters, so 8 * 53 + 4 =
  // 428.
  EXPECT_EQ(sink.extent, kCharWidth * sink.lines[0].size() + 4);
  EXPECT_EQ(file.ok, 0);
}

TEST(DisassemblyView, TapeCutBeforeItsTransferRecordIsFollowedFromItsFirstBlock) {
  Bytes tape = SystemTape("GAME01", {{0x5200, Bytes{0xC9}}}, 0x5200);
  // Drops exactly the transfer record; the block and its checksum stay whole.
  tape.resize(tape.size() - 3);
  TapeFile file;
  FillTapeFile(file, L2, System, tape);
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ListDisassembly(file, context);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"; no transfer address: code followed from the first load block",
                                      "5200  C9           L5200h: RET                     ."}));
}

TEST(DisassemblyView, Level1CodeLoadsFrom41FEhAndStartsAtItsTransferAddress) {
  // The first two bytes load at 41FEh and 41FFh and hold the start address, low byte first. 4202h
  // is therefore offset 4, the 3Eh, and not the C9h at 4200h.
  const Bytes block{0x02, 0x42, 0xC9, 0x00, 0x3E, 0x05, 0xC9};  // transfer 4202h
  TapeFile file;
  FillTapeFile(file, L1, System, Level1Tape(0x41FE, 0x41FE + 7, block, 16));
  const disasm::Program program = LoadedProgram(file);
  ASSERT_EQ(program.blocks.size(), 1u);
  EXPECT_EQ(program.blocks[0].address, 0x41FE);
  EXPECT_EQ(program.blocks[0].bytes, block);
  EXPECT_EQ(program.entry, 0x4202);
  const auto lines = disasm::ListingLines(disasm::Disassemble(program), {});
  EXPECT_EQ(lines.at(1), "4202  3E 05        L4202h: LD   A,05h              >.");
}

TEST(DisassemblyView, Level1DumpLoadsFrom4200hRoundTheEndAndFollowsItsRom) {
  // Indexes count from 4200h and wrap at 64K: BE00h + 4200h = 10000h, which is address 0000h.
  // Equal start and end addresses on the tape stand for the full 64K.
  Bytes memory(0x10000, 0x00);
  memory[0xBE00] = 0xC3;  // address 0000h: JP 0005h
  memory[0xBE01] = 0x05;
  memory[0xBE05] = 0x76;  // HALT
  memory[0] = 0xC9;       // 4200h: RET
  TapeFile file;
  FillTapeFile(file, L1, Level1Dump, Level1Tape(0x4200, 0x4200, memory, 16));
  const disasm::Program program = LoadedProgram(file);
  ASSERT_EQ(program.blocks.size(), 1u);
  EXPECT_EQ(program.blocks[0].address, 0x4200);
  EXPECT_EQ(program.blocks[0].bytes, memory);  // without the checksum
  EXPECT_EQ(program.entry, 0x4200);
  const disasm::Disassembly d = disasm::Disassemble(program);
  ASSERT_EQ(d.sections.size(), 1u);  // all 64K
  const auto lines = disasm::ListingLines(d, {});
  EXPECT_EQ(lines.at(0), "0000  C3 05 00     L0000h: JP   L0005h             ...");
  EXPECT_TRUE(d.HasLabel(0x4200));

  // An incomplete dump that stops before the ROM is followed from 4200h only.
  FillTapeFile(file, L1, Level1Dump, Level1Tape(0x4200, 0x4200, Bytes(0x100, 0xC9), 16));
  const disasm::Program part = LoadedProgram(file);
  // 100h data bytes and the checksum, kept because the tape ends long before the 64K its addresses
  // announce. They reach 4300h, so nothing is loaded at 0000h to follow.
  EXPECT_EQ(part.blocks.at(0).bytes.size(), 0x101u);  // no checksum to tell from the data
  EXPECT_TRUE(part.moreEntries.empty());

  // A file without its sync byte loads nothing, and the tab says so.
  FillTapeFile(file, L1, Level1Dump, Bytes(40, 0x00));
  VectorListSink sink;
  ListContext context{sink, kCharWidth, 0};
  ListDisassembly(file, context);
  EXPECT_EQ(sink.lines, std::vector<std::string>{"; no memory bytes"});
}

}  // namespace
}  // namespace bitloom::test
