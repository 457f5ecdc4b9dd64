#include "analysis/level1_dump.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kCompleteDump = kMemorySize + 1;  // and its checksum byte
// The dump starts at 4200h, so address 0000h, the ROM's first byte, is here.
constexpr std::uint32_t kRomOffset = kMemorySize - kLevel1BasicStart;
constexpr std::uint32_t kRomSize = 0x1000;

void DumpRom(const std::uint8_t* memory, ListContext& context) {
  context.MarkLine(memory + kRomOffset);
  context.list.AddLine("the 4K ROM:");
  HexDump(true, memory + kRomOffset, kRomSize, 0x0000, context);
}

}  // namespace

void AnalyseLevel1Dump(TapeFile& file, ListContext& context) {
  const FileContent c = ReadContentAs(file, ContentKind::Level1Dump);
  ListSink& list = context.list;
  const std::uint8_t* d = c.bytes.data();
  const auto size = static_cast<std::uint32_t>(c.bytes.size());
  ListLevel1Header(c, context);

  // Without a byte behind the sync there is nothing to point at, and the header's mark is the last
  // one made.
  if (c.sync + 1 < size) context.MarkLine(d + c.sync + 1);
  list.AddLine("Start address 4200h level 1 basic");
  list.AddLine("Stop address 4200h level 1 this is the CSAVE dump trick");
  list.AddLine("created by doing CSAVE with no basic program");
  // Without a sync byte or its address fields there is no memory part at all.
  const std::uint32_t memory = std::min(c.sync + 5, size);
  const std::uint8_t* mem = d + memory;
  // The std::min above keeps this unsigned subtraction from wrapping, so missing address fields
  // give 0.
  const std::uint32_t k = size - memory;

  if (k == kCompleteDump) {
    list.AddLine("a half hour (34 minutes) dump of all the memory");
    list.AddLine("including the ROM. 64K 65536 bytes");
    DumpRom(mem, context);
    context.MarkLine(mem + kMemorySize);
    std::string text = Format("checksum %02Xh ", c.checksum.stored);
    if (c.checksum.check == Check::Holds) text.append("ok");
    else Appendf(text, "error (calculated %02Xh)", c.checksum.computed);
    list.AddLine(text);
  } else {
    list.AddLine("though incomplete here");
    // The ROM begins at BE00h (10000h less 4200h) and takes 1000h bytes, so CE00h bytes must be
    // there before DumpRom may read them.
    if (k >= kRomOffset + kRomSize) {
      list.AddLine("is including the ROM.");
      DumpRom(mem, context);
    }
    list.AddLine("no checksum");
  }
  AddVerdict(c, file, list);
}

}  // namespace bitloom
