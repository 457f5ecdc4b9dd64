// The disassembler over any bytes at any origin: the first byte chooses the
// output (bit 0: the assembler source, else the listing), its options (bit 1
// verbose, bit 2 timing) and further entry points (bit 3: the origin, bit 4:
// the address before it, which is loaded only when the bytes wrap round), the
// next two bytes are the origin, the two after them an entry point, the rest
// are loaded there. Decoding the bytes one
// instruction after another must take 1 to 4 bytes each time and always move
// forward; the followed program's lines must cover every loaded byte exactly
// once, and its listing or source must not fail. One output per input: both
// format the same lines, and each run costs half as much.

#include <cstddef>
#include <cstdint>
#include <span>

#include "disasm/assembly_source.h"
#include "disasm/disassembly.h"
#include "disasm/z80_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bitloom::disasm;
  if (size < 5) return 0;
  const std::uint8_t output = data[0];
  const auto origin = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  const auto entry = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
  const std::span<const std::uint8_t> bytes(data + 5, size - 5);

  std::size_t at = 0;
  while (at < bytes.size()) {
    const Instruction in = Decode(bytes.subspan(at), static_cast<std::uint16_t>(origin + at));
    if (in.length < 1 || in.length > 4) __builtin_trap();
    if (in.defined && at + in.length > bytes.size()) __builtin_trap();  // never past the bytes
    if (!in.mnemonic || !*in.mnemonic) __builtin_trap();                // every reading has a name
    at += in.length;
  }

  Program program;
  // At most the address space: more would load over itself.
  program.blocks.push_back(
      {origin, {bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 0x10000)}});
  program.entry = entry;
  if (output & 8) program.moreEntries.push_back(origin);
  if (output & 16) program.moreEntries.push_back(static_cast<std::uint16_t>(origin - 1));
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
  const SourceOptions options{(output & 2) != 0, (output & 4) != 0};
  if (output & 1) {
    (void)AssemblySource(d, options);
  } else {
    (void)ListingLines(d, options);
  }
  return 0;
}
