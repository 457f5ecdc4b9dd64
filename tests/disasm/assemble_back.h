#pragma once
// Assembles a program's source with pasmo and compares the result with the
// bytes the program loads, address by address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/assembly_source.h"
#include "tests/disasm/external_tool.h"

namespace bitloom::test {

// pasmo writes one binary from the lowest address to the highest, with zeros
// in the gaps between sections.
inline ::testing::AssertionResult AssemblesBack(const disasm::Program& program,
                                                const disasm::SourceOptions& options = {}) {
  const disasm::Disassembly d = disasm::Disassemble(program);
  if (d.sections.empty()) return ::testing::AssertionSuccess();
  ToolDir dir;
  const std::vector<std::string> source = disasm::AssemblySource(d, options);
  dir.WriteLines("program.asm", source);
  const CommandResult run =
      RunCommand("pasmo --bin " + dir.File("program.asm") + " " + dir.File("program.bin"));
  std::string listing;
  for (const std::string& line : source) listing += line + "\n";
  if (run.status != 0)
    return ::testing::AssertionFailure() << "pasmo: " << run.out << "\n" << listing.substr(0, 4000);
  const std::vector<std::uint8_t> built = dir.ReadBytes("program.bin");
  const std::uint32_t low = d.sections.front().address;
  const std::uint32_t high = d.sections.back().address + d.sections.back().size;
  if (built.size() != high - low)
    return ::testing::AssertionFailure() << "pasmo wrote " << built.size() << " bytes for " << high - low;
  for (std::uint32_t a = low; a < high; ++a) {
    const auto address = static_cast<std::uint16_t>(a);
    const std::uint8_t expected = d.Loaded(address) ? d.Byte(address) : 0;
    if (built[a - low] != expected) {
      // The source line that should have written it.
      std::string near;
      for (const std::string& line : source)
        if (line.find(disasm::HexWord(static_cast<std::uint16_t>(a & 0xFFF0)).substr(0, 3)) !=
            std::string::npos)
          near += line + "\n";
      return ::testing::AssertionFailure() << "byte at " << disasm::HexWord(address) << ": "
                                           << int{built[a - low]} << " instead of " << int{expected} << "\n"
                                           << near.substr(0, 2000);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace bitloom::test
