// The source text assembles back to exactly the loaded bytes: every opcode of
// every table, and random bytes followed from random places.

#include "disasm/assembly_source.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/disasm/assemble_back.h"

namespace bitloom::test {
namespace {

using disasm::LoadBlock;
using disasm::Program;

TEST(AssemblySourceRoundTrip, EveryOpcodeOfEveryTable) {
  BITLOOM_NEED_TOOL("pasmo");
  // Each opcode with two sets of operand bytes, eight bytes apart, each one
  // an entry point so that all of them are read as code.
  Program program;
  LoadBlock block{0x9000, {}};
  const std::vector<std::vector<std::uint8_t>> prefixes = {{},     {0xCB},       {0xED},      {0xDD},
                                                           {0xFD}, {0xDD, 0xCB}, {0xFD, 0xCB}};
  for (const std::uint8_t operand : {std::uint8_t{0x05}, std::uint8_t{0xFB}}) {
    for (const auto& prefix : prefixes) {
      for (int op = 0; op < 256; ++op) {
        std::vector<std::uint8_t> bytes = prefix;
        if (prefix.size() == 2) bytes.push_back(operand);
        bytes.push_back(static_cast<std::uint8_t>(op));
        bytes.insert(bytes.end(), {operand, 0x34, 0x12});
        bytes.resize(8, 0x00);
        program.moreEntries.push_back(static_cast<std::uint16_t>(block.address + block.bytes.size()));
        block.bytes.insert(block.bytes.end(), bytes.begin(), bytes.end());
      }
    }
  }
  program.blocks.push_back(block);
  program.entry = 0x9000;
  const disasm::Disassembly d = disasm::Disassemble(program);
  std::size_t mnemonics = 0;
  for (const disasm::Line& line : d.sections.at(0).lines)
    mnemonics += line.code && line.instruction.canonical && !disasm::WrapsAround(line.instruction);
  EXPECT_GT(mnemonics, 3000u);  // not everything written as DB
  EXPECT_TRUE(AssemblesBack(program));
  EXPECT_TRUE(AssemblesBack(program, {true, true}));
}

TEST(AssemblySourceRoundTrip, RandomBlocksFollowedFromRandomPlaces) {
  BITLOOM_NEED_TOOL("pasmo");
  std::mt19937 random(12345);
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    Program program;
    const int blocks = 1 + static_cast<int>(random() % 3);
    for (int b = 0; b < blocks; ++b) {
      LoadBlock block{static_cast<std::uint16_t>(random()), std::vector<std::uint8_t>(1 + random() % 3000)};
      for (std::uint8_t& byte : block.bytes) byte = static_cast<std::uint8_t>(random());
      program.blocks.push_back(block);
    }
    program.entry = static_cast<std::uint16_t>(program.blocks[0].address + random() % 64);
    for (int e = 0; e < 8; ++e) program.moreEntries.push_back(static_cast<std::uint16_t>(random()));
    EXPECT_TRUE(AssemblesBack(program, {run % 2 == 0, run % 3 == 0}));
  }
}

}  // namespace
}  // namespace bitloom::test
