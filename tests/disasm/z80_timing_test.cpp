// Every instruction's T-states against a Z80 emulator (Debian's libz80ex
// core, not its disassembler): run with the flags clear and set and the
// counters at 1 and 2, the longest run is our figure for "met", the shortest
// our figure for "not met" (the same for an unconditional instruction).

#include <gtest/gtest.h>
#include <z80ex/z80ex.h>

#include <algorithm>
#include <array>
#include <vector>

#include "disasm/z80_decoder.h"

namespace bitloom::test {
namespace {

constexpr Z80EX_WORD kOrigin = 0x8000;

struct Memory {
  std::array<std::uint8_t, 0x10000> bytes{};
};

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* memory) {
  return static_cast<Memory*>(memory)->bytes[address];
}
void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0; }
void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT*, void*) { return 0xFF; }

// T-states of one instruction, its prefixes included.
int TStates(const std::vector<std::uint8_t>& bytes, Z80EX_BYTE flags, Z80EX_WORD bc) {
  Memory memory;
  std::copy(bytes.begin(), bytes.end(), memory.bytes.begin() + kOrigin);
  Z80EX_CONTEXT* cpu = z80ex_create(ReadMemory, &memory, WriteMemory, nullptr, ReadPort, nullptr, WritePort,
                                    nullptr, ReadInterruptVector, nullptr);
  z80ex_set_reg(cpu, regPC, kOrigin);
  z80ex_set_reg(cpu, regAF, static_cast<Z80EX_WORD>(0x5500 | flags));  // A matches no byte CPIR meets
  z80ex_set_reg(cpu, regBC, bc);
  z80ex_set_reg(cpu, regSP, 0xF000);
  int t = 0;
  do t += z80ex_step(cpu);
  while (z80ex_last_op_type(cpu) != 0);
  z80ex_destroy(cpu);
  return t;
}

TEST(Z80Timing, EveryInstructionTakesTheTStatesAnEmulatorCounts) {
  std::vector<std::vector<std::uint8_t>> cases;
  const std::vector<std::vector<std::uint8_t>> tables = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}};
  for (const auto& prefix : tables) {
    for (int op = 0; op < 256; ++op) {
      std::vector<std::uint8_t> bytes = prefix;
      bytes.push_back(static_cast<std::uint8_t>(op));
      bytes.insert(bytes.end(), {0x05, 0x34, 0x12});
      cases.push_back(bytes);
    }
  }
  for (const std::uint8_t index : {std::uint8_t{0xDD}, std::uint8_t{0xFD}})
    for (int op = 0; op < 256; ++op)
      cases.push_back({index, std::uint8_t{0xCB}, std::uint8_t{0x05}, static_cast<std::uint8_t>(op)});

  int checked = 0;
  for (const auto& bytes : cases) {
    const disasm::Instruction in = disasm::Decode(bytes, kOrigin);
    if (!in.defined) continue;
    std::vector<int> runs;
    // BC 0001h ends a repeat on C, 0101h on B; 0202h repeats either.
    for (const Z80EX_BYTE flags : {Z80EX_BYTE{0x00}, Z80EX_BYTE{0xFF}})
      for (const Z80EX_WORD bc : {Z80EX_WORD{0x0001}, Z80EX_WORD{0x0101}, Z80EX_WORD{0x0202}})
        runs.push_back(TStates(bytes, flags, bc));
    const int met = *std::max_element(runs.begin(), runs.end());
    const int notMet = *std::min_element(runs.begin(), runs.end());
    EXPECT_EQ(in.tStates, met) << InstructionText(in);
    EXPECT_EQ(in.tStatesNotMet ? in.tStatesNotMet : in.tStates, notMet) << InstructionText(in);
    ++checked;
  }
  EXPECT_GT(checked, 1200);  // the defined instructions: not skipped by mistake
}

}  // namespace
}  // namespace bitloom::test
