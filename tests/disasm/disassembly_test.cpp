// The cases where a disassembler goes wrong most easily: DDCB with its
// displacement before the opcode, relative jumps at the ends of the address
// space, bytes that end inside an instruction, an entry point outside the
// loaded bytes, blocks loaded over each other, and the listing's columns.

#include "disasm/disassembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/assembly_source.h"
#include "tests/disasm/assemble_back.h"

namespace bitloom::test {
namespace {

using namespace disasm;
using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
  Bytes bytes;
  std::uint16_t address;
  std::string text;
  int length;
  bool canonical;
  int tStates, tStatesNotMet;
};

TEST(Z80Decoder, TrickyEncodings) {
  const std::vector<DecodeCase> cases = {
      // DD/FD CB d op: the displacement sits before the opcode.
      {{0xDD, 0xCB, 0x05, 0x06}, 0x8000, "RLC  (IX+05h)", 4, true, 23, 0},
      {{0xFD, 0xCB, 0xFB, 0x00}, 0x8000, "RLC  (IY-05h),B", 4, false, 23, 0},
      {{0xDD, 0xCB, 0x80, 0x46}, 0x8000, "BIT  0,(IX-80h)", 4, true, 20, 0},
      {{0xDD, 0xCB, 0x7F, 0x47}, 0x8000, "BIT  0,(IX+7Fh)", 4, false, 20, 0},
      {{0xFD, 0xCB, 0x00, 0xBF}, 0x8000, "RES  7,(IY+00h),A", 4, false, 23, 0},
      {{0xDD, 0xCB, 0x05, 0x36}, 0x8000, "SLL  (IX+05h)", 4, true, 23, 0},
      {{0xDD, 0xCB, 0x05}, 0x8000, "DB   0DDh", 1, true, 0, 0},  // cut before the opcode
      // Relative jumps show their target, round the ends of the address space.
      {{0x18, 0xFE}, 0x0000, "JR   0000h", 2, true, 12, 0},
      {{0x18, 0x80}, 0x0000, "JR   0FF82h", 2, true, 12, 0},
      {{0x38, 0x05}, 0xFFFE, "JR   C,0005h", 2, true, 12, 7},
      {{0x10, 0xFE}, 0xFFFE, "DJNZ 0FFFEh", 2, true, 13, 8},
      // Prefixes with nothing to modify, and unassigned ED opcodes, are DB.
      {{0xDD, 0x00}, 0x8000, "DB   0DDh", 1, true, 0, 0},
      {{0xFD, 0xDD, 0x21, 0x00, 0x00}, 0x8000, "DB   0FDh", 1, true, 0, 0},
      {{0xED, 0x00}, 0x8000, "DB   0EDh", 1, true, 0, 0},
      {{0xED, 0x77}, 0x8000, "DB   0EDh", 1, true, 0, 0},
      // Undocumented forms, as the Debian assemblers spell them.
      {{0xDD, 0x6C}, 0x8000, "LD   IXL,IXH", 2, true, 8, 0},
      {{0xFD, 0x66, 0x01}, 0x8000, "LD   H,(IY+01h)", 3, true, 19, 0},
      {{0xED, 0x70}, 0x8000, "IN   F,(C)", 2, false, 12, 0},
      {{0xED, 0x71}, 0x8000, "OUT  (C),0", 2, false, 12, 0},
      {{0xED, 0x54}, 0x8000, "NEG", 2, false, 8, 0},
      {{0xED, 0x63, 0x34, 0x12}, 0x8000, "LD   (1234h),HL", 4, false, 20, 0},
      // Timing of the conditional ones: met / not met.
      {{0xC4, 0x00, 0x40}, 0x8000, "CALL NZ,4000h", 3, true, 17, 10},
      {{0xD8}, 0x8000, "RET  C", 1, true, 11, 5},
      {{0xED, 0xB0}, 0x8000, "LDIR", 2, true, 21, 16},
      {{0xCD, 0x34}, 0x8000, "DB   0CDh", 1, true, 0, 0},  // the bytes end inside it
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Instruction in = Decode(c.bytes, c.address);
    EXPECT_EQ(InstructionText(in), c.text);
    EXPECT_EQ(in.length, c.length);
    EXPECT_EQ(in.canonical, c.canonical);
    EXPECT_EQ(in.tStates, c.tStates);
    EXPECT_EQ(in.tStatesNotMet, c.tStatesNotMet);
  }
  EXPECT_TRUE(Decode(Bytes{0xCD, 0x34}, 0).truncated);
  EXPECT_TRUE(WrapsAround(Decode(Bytes{0x18, 0x80}, 0x0000)));
  EXPECT_FALSE(WrapsAround(Decode(Bytes{0x10, 0xFE}, 0xFFFE)));
}

std::vector<std::string> Listing(const Program& program, SourceOptions options = {}) {
  return ListingLines(Disassemble(program), options);
}

TEST(Disassembly, ListingFollowsCodeAndLabelsReachedTargets) {
  Program program;
  program.blocks.push_back(
      {0x5200, {0x21, 0x00, 0x3C, 0xCD, 0x33, 0x00, 0x20, 0xFB, 0xC3, 0x01, 0x52, 'H', 'I'}});
  program.entry = 0x5200;
  // 5201h is inside the first instruction: no label, the number stays.
  EXPECT_EQ(Listing(program), (std::vector<std::string>{
                                  "5200  21 00 3C     L5200h: LD   HL,3C00h           !.<",
                                  "5203  CD 33 00     L5203h: CALL 0033h              .3.",
                                  "5206  20 FB                JR   NZ,L5203h           .",
                                  "5208  C3 01 52             JP   5201h              ..R",
                                  "520B  48 49                DB   48h,49h            HI",
                              }));
  EXPECT_EQ(Listing(program, {true, true})[1],
            "5203  CD 33 00     L5203h: CALL 0033h              .3.  ; 17 output a character to the display");
  EXPECT_EQ(
      AssemblySource(program, {}),
      (std::vector<std::string>{"\tORG\t5200h", "L5200h:\tLD\tHL,3C00h", "L5203h:\tCALL\t0033h",
                                "\tJR\tNZ,L5203h", "\tJP\t5201h", "\tDB\t48h,49h\t; HI", "\tEND\tL5200h"}));
}

TEST(Disassembly, BytesEndingInsideAnInstructionAreData) {
  Program program;
  program.blocks.push_back({0x5200, {0x3E, 0x01, 0xCD, 0x00}});
  program.entry = 0x5200;
  EXPECT_EQ(Listing(program),
            (std::vector<std::string>{"5200  3E 01        L5200h: LD   A,01h              >.",
                                      "5202  CD 00                DB   0CDh,00h           .."}));
}

TEST(Disassembly, EntryPointOutsideTheLoadedBytesLeavesEverythingData) {
  Program program;
  program.blocks.push_back({0x5200, {0x21, 0x00, 0x3C}});
  program.entry = 0x6000;
  EXPECT_EQ(Listing(program),
            (std::vector<std::string>{"; entry point 6000h is outside the loaded bytes",
                                      "5200  21 00 3C             DB   21h,00h,3Ch        !.<"}));
  EXPECT_EQ(AssemblySource(program, {}).back(), "\tEND\t6000h");
}

TEST(Disassembly, OverlappingBlocksKeepTheLastAndGapsMakeSections) {
  Program program;
  program.blocks.push_back({0x5200, {0x00, 0x00, 0x00, 0x00}});
  program.blocks.push_back({0x5202, {0xC9, 0xC9, 0xC9}});  // over the last two NOPs and one more
  program.blocks.push_back({0x5300, {0xC9}});
  program.entry = 0x5200;
  const Disassembly d = Disassemble(program);
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_EQ(d.sections[0].size, 5u);
  EXPECT_EQ(Listing(program), (std::vector<std::string>{
                                  "5200  00           L5200h: NOP                     .",
                                  "5201  00                   NOP                     .",
                                  "5202  C9                   RET                     .",
                                  "5203  C9 C9                DB   0C9h,0C9h          ..",
                                  "",
                                  "5300  C9                   DB   0C9h               .",
                              }));
}

TEST(Disassembly, RelativeJumpsRoundTheEndsOfTheAddressSpace) {
  // FFFCh: JR C to 0002h across the end, then JR back to FFFCh across it
  // again; the sections do not join, so each jump is followed by its target.
  Program program;
  program.blocks.push_back({0xFFFC, {0x38, 0x04, 0x18, 0xFE}});
  program.blocks.push_back({0x0000, {0x00, 0x00, 0x18, 0xF8}});
  program.entry = 0xFFFC;
  EXPECT_EQ(Listing(program), (std::vector<std::string>{
                                  "0000  00 00                DB   00h,00h            ..",
                                  "0002  18 F8        L0002h: JR   LFFFCh             ..",
                                  "",
                                  "FFFC  38 04        LFFFCh: JR   C,L0002h           8.",
                                  "FFFE  18 FE        LFFFEh: JR   LFFFEh             ..",
                              }));
  BITLOOM_NEED_TOOL("pasmo");
  EXPECT_TRUE(AssemblesBack(program));
}

}  // namespace
}  // namespace bitloom::test
