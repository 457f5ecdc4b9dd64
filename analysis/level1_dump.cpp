#include "analysis/level1_dump.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kMemorySize = 0x10000;
constexpr std::uint32_t kCompleteDump = kMemorySize + 1;  // and its checksum byte
// The dump starts at 4200h, so address 0000h, the ROM's first byte, is here.
constexpr std::uint32_t kRomOffset = 0xBE00;
constexpr std::uint32_t kRomSize = 0x1000;

void DumpRom(const std::uint8_t* memory, ListContext& context) {
  context.MarkLine(memory + kRomOffset);
  context.list.AddLine("the 4K ROM:");
  HexDump(true, memory + kRomOffset, kRomSize, 0x0000, context);
}

}  // namespace

void AnalyseLevel1Dump(TapeFile& file, ListContext& context) {
  ListSink& list = context.list;
  const ByteView bytes = RawBytes(file);
  const Level1Start start = ReadLevel1Start(bytes, true, context);

  if (start.sync + 1 < bytes.size) context.MarkLine(bytes.data + start.sync + 1);
  list.AddLine("Start address 4200h level 1 basic");
  list.AddLine("Stop address 4200h level 1 this is the CSAVE dump trick");
  list.AddLine("created by doing CSAVE with no basic program");
  // Without a sync byte or its address fields there is no memory part at all.
  std::uint32_t memory = start.sync + 5;
  if (memory > bytes.size) memory = bytes.size;
  const std::uint8_t* mem = bytes.data + memory;
  const std::uint32_t k = bytes.size - memory;

  if (k == kCompleteDump) {
    list.AddLine("a half hour (34 minutes) dump of all the memory");
    list.AddLine("including the ROM. 64K 65536 bytes");
    DumpRom(mem, context);
    const std::uint8_t sum = Sum8(mem, kCompleteDump);
    const std::uint8_t checksum = mem[kMemorySize];
    context.MarkLine(mem + kMemorySize);
    std::string text = Format("checksum %02Xh ", checksum);
    if (sum == 0) {
      text.append("ok");
      list.AddLine(text);
      list.AddLine("all ok");
    } else {
      Appendf(text, "error (calculated %02Xh)", static_cast<std::uint8_t>(checksum - sum));
      list.AddLine(text);
      list.MarkFault(std::nullopt);
      list.AddLine("bad");
      file.ok = 0;
    }
    return;
  }
  list.AddLine("though incomplete here");
  if (k >= kRomOffset + kRomSize) {
    list.AddLine("is including the ROM.");
    DumpRom(mem, context);
  }
  list.AddLine("no checksum");
  list.MarkFault(std::nullopt);
  list.AddLine("bad");
  file.ok = 0;
}

}  // namespace bitloom
