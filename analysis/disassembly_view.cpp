#include "analysis/disassembly_view.h"

#include <algorithm>

#include "analysis/level1_header.h"
#include "analysis/system_tape.h"
#include "decode/tape_format.h"
#include "disasm/assembly_source.h"

namespace bitloom {
namespace {

// A Level I dump holds all memory from 4200h round to 41FFh; its checksum
// follows the 64K.
constexpr std::uint16_t kResetAddress = 0x0000;

// Where a Level I file's bytes after the sync byte and address fields begin;
// the header's list lines are not wanted here.
std::uint32_t Level1BodyStart(ByteView bytes) {
  VectorListSink unused;
  ListContext context{unused};
  return ReadLevel1Start(bytes, false, context).sync + 5;
}

disasm::Program SystemProgram(const TapeFile& file) {
  SystemTapeLoad load = ReadSystemTapeLoad(file);
  disasm::Program program;
  for (SystemTapeLoad::Block& block : load.blocks)
    program.blocks.push_back({block.address, std::move(block.data)});
  program.entry = load.transfer;
  if (!program.entry && !program.blocks.empty()) {
    // A tape cut before its transfer record still shows its code.
    program.entry = program.blocks.front().address;
    program.comments.push_back("no transfer address: code followed from the first load block");
  }
  if (program.blocks.empty()) program.comments.push_back("no load blocks");
  return program;
}

// Everything after the address fields but the checksum byte, at 41FEh.
disasm::Program Level1CodeProgram(const TapeFile& file) {
  const ByteView bytes = RawBytes(file);
  disasm::Program program;
  const std::uint32_t block = Level1BodyStart(bytes);
  // The last byte is the checksum.
  const std::uint32_t loaded = block < bytes.size ? bytes.size - block - 1 : 0;
  if (loaded > 0) {
    const std::uint8_t* from = bytes.data + block;
    program.blocks.push_back({kLevel1CodeStart, std::vector<std::uint8_t>(from, from + loaded)});
  }
  if (loaded >= 2) {
    const std::vector<std::uint8_t>& transfer = program.blocks.front().bytes;
    program.entry = static_cast<std::uint16_t>(transfer[0] | (transfer[1] << 8));
  } else {
    program.comments.push_back("no transfer address");
  }
  return program;
}

disasm::Program Level1DumpProgram(const TapeFile& file) {
  const ByteView bytes = RawBytes(file);
  disasm::Program program;
  const std::uint32_t memory = std::min(Level1BodyStart(bytes), bytes.size);
  const std::uint32_t size = std::min(bytes.size - memory, kMemorySize);
  if (size == 0) {
    program.comments.push_back("no memory bytes");
    return program;
  }
  program.blocks.push_back(
      {kLevel1BasicStart, std::vector<std::uint8_t>(bytes.data + memory, bytes.data + memory + size)});
  program.entry = kLevel1BasicStart;
  // The ROM in the dump is code the machine starts at reset.
  if (size > kMemorySize - kLevel1BasicStart) program.moreEntries.push_back(kResetAddress);
  return program;
}

}  // namespace

disasm::Program LoadedProgram(const TapeFile& file) {
  switch (file.contentType) {
    case TapeContent::System:
      return file.speed == TapeSpeed::L1 ? Level1CodeProgram(file) : SystemProgram(file);
    case TapeContent::Level1Dump: return Level1DumpProgram(file);
    default: return {};
  }
}

void ListDisassembly(const TapeFile& file, ListContext& context) {
  const disasm::Disassembly disassembly = disasm::Disassemble(LoadedProgram(file));
  std::size_t widest = 0;
  for (const std::string& line : disasm::ListingLines(disassembly, {})) {
    widest = std::max(widest, line.size());
    context.list.AddLine(line);
  }
  context.list.SetHorizontalExtent(context.listCharWidth * static_cast<std::uint32_t>(widest) + 4);
}

}  // namespace bitloom
