#pragma once
// Follows a program's code from its entry point through every jump, call and
// RST it reaches inside the loaded bytes; whatever is never reached stays
// data. Knows nothing of tapes: blocks of bytes at addresses in, lines out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disasm/z80_decoder.h"

namespace bitloom::disasm {

struct LoadBlock {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> bytes;  // loaded at address on, round past FFFFh to 0000h
};

struct Program {
  std::vector<LoadBlock> blocks;  // in load order: a byte loaded twice keeps the last value
  std::optional<std::uint16_t> entry;
  // Further addresses known to hold code, followed and labelled like the
  // entry point.
  std::vector<std::uint16_t> moreEntries;
  // Remarks shown at the top of the listing and the source.
  std::vector<std::string> comments;
};

struct Line {
  bool code = false;  // an instruction; else data bytes
  bool label = false;
  std::uint16_t address = 0;
  std::uint32_t length = 0;  // bytes of the line (code: the instruction's)
  Instruction instruction;   // code lines only
};

// A run of loaded addresses with no gap; the address space does not wrap
// from FFFFh to 0000h here, so a section ends at FFFFh.
struct Section {
  std::uint16_t address = 0;
  std::uint32_t size = 0;
  std::vector<Line> lines;
};

class Disassembly {
 public:
  std::vector<Section> sections;  // in address order
  std::vector<std::string> comments;
  std::optional<std::uint16_t> entry;
  bool entryLoaded = false;  // the entry point lies in the loaded bytes

  bool Loaded(std::uint16_t address) const { return loaded_[address] != 0; }
  std::uint8_t Byte(std::uint16_t address) const { return memory_[address]; }
  bool HasLabel(std::uint16_t address) const { return labels_[address] != 0; }

  // The operands, with a label in place of a number that names one.
  std::string Operands(const Instruction& instruction) const;

 private:
  friend Disassembly Disassemble(const Program& program);
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(0x10000);
  std::vector<std::uint8_t> loaded_ = std::vector<std::uint8_t>(0x10000);
  std::vector<std::uint8_t> labels_ = std::vector<std::uint8_t>(0x10000);
};

Disassembly Disassemble(const Program& program);

// "L4A2Fh"
std::string LabelName(std::uint16_t address);

}  // namespace bitloom::disasm
