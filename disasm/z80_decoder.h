#pragma once
// One Z80 instruction from bytes and the address they sit at: every documented
// opcode of the main, CB, ED, DD/FD and DDCB/FDCB tables and the undocumented
// ones real programs use. Zilog syntax in upper case, numbers as 0ABCDh.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace bitloom::disasm {

// Where execution goes after an instruction.
enum class Flow : std::uint8_t {
  kNext,    // on to the following instruction only
  kJump,    // to the target only (JP nn, JR e)
  kBranch,  // to the target or on (JP cc, JR cc, DJNZ, CALL, RST)
  kReturn,  // back to a caller: RET, RETI, RETN
  kUnknown  // to an address held in a register: JP (HL), JP (IX), JP (IY)
};

struct Instruction {
  std::uint16_t address = 0;
  std::uint8_t length = 1;  // 1 to 4
  std::array<std::uint8_t, 4> bytes{};
  // False for a byte that starts no instruction (an unassigned ED opcode, a
  // DD/FD prefix with nothing to modify) or an instruction the bytes end in:
  // it is shown as a single DB byte.
  bool defined = false;
  bool truncated = false;  // the bytes ended inside the instruction
  // False when an assembler would encode the text differently (duplicate
  // encodings, forms the assembler lacks): source text writes it as DB.
  bool canonical = true;
  const char* mnemonic = "DB";
  std::string operands;
  // A 16-bit number in the operands (nn or a jump target) that a label may
  // replace: its first character and its length in operands.
  bool hasWord = false;
  std::uint16_t word = 0;
  std::uint8_t wordAt = 0;
  std::uint8_t wordLength = 0;
  bool relative = false;  // the word is a JR/DJNZ target
  Flow flow = Flow::kNext;
  bool hasTarget = false;  // JP nn, JR, CALL, RST, DJNZ
  std::uint16_t target = 0;
  // T-states; for a conditional instruction tStates is the count when the
  // condition is met (or the repeat goes on) and tStatesNotMet the other one.
  std::uint8_t tStates = 0;
  std::uint8_t tStatesNotMet = 0;  // 0: one figure only
};

// Decodes the instruction at the start of bytes, which holds the bytes from
// address on (any number; only the first four are read). Empty bytes give a
// truncated DB of length 1 with no byte.
Instruction Decode(std::span<const std::uint8_t> bytes, std::uint16_t address);

// "05h", "0FFh", "1234h", "0ABCDh": a leading 0 before a letter digit.
std::string HexByte(std::uint8_t value);
std::string HexWord(std::uint16_t value);

// "LD   HL,1234h": mnemonic and operands as one text.
std::string InstructionText(const Instruction& instruction);

}  // namespace bitloom::disasm
