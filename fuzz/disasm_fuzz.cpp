// The disassembler over any bytes at any origin: the first two bytes are the
// origin, the next two an entry point, the rest are loaded there. Decoding
// the bytes one instruction after another must take 1 to 4 bytes each time
// and always move forward; the followed program's lines must cover every
// loaded byte exactly once, and its listing and source must not fail.

#include <cstddef>
#include <cstdint>
#include <span>

#include "disasm/assembly_source.h"
#include "disasm/disassembly.h"
#include "disasm/z80_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bitloom::disasm;
  if (size < 4) return 0;
  const auto origin = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const auto entry = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
  const std::span<const std::uint8_t> bytes(data + 4, size - 4);

  std::size_t at = 0;
  while (at < bytes.size()) {
    const Instruction in = Decode(bytes.subspan(at), static_cast<std::uint16_t>(origin + at));
    if (in.length < 1 || in.length > 4) __builtin_trap();
    if (in.defined && at + in.length > bytes.size()) __builtin_trap();  // never past the bytes
    if (InstructionText(in).empty()) __builtin_trap();
    at += in.length;
  }

  Program program;
  // At most the address space: more would load over itself.
  program.blocks.push_back(
      {origin, {bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 0x10000)}});
  program.entry = entry;
  const Disassembly d = Disassemble(program);
  std::uint32_t covered = 0;
  for (const Section& section : d.sections) {
    std::uint32_t next = section.address;
    for (const Line& line : section.lines) {
      if (line.address != next || line.length == 0) __builtin_trap();
      next += line.length;
    }
    if (next != section.address + section.size) __builtin_trap();
    covered += section.size;
  }
  if (covered != std::min<std::size_t>(bytes.size(), 0x10000)) __builtin_trap();
  (void)ListingLines(d, {true, true});
  (void)AssemblySource(d, {true, true});
  return 0;
}
