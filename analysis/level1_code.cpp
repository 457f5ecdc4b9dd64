#include "analysis/level1_code.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

// The program proper follows the two bytes of its start address.
constexpr std::uint32_t kProgramStart = kLevel1CodeStart + 2;

// The result is appended to the transfer address; plain RAM gives an empty text, so the address
// stands alone.
const char* AreaText(Level1Area area) {
  switch (area) {
    case Level1Area::Rom: return "in the level 1 ROM";
    case Level1Area::Gap: return "in the gap between the ROM and the i/o area";
    case Level1Area::Io: return "in the i/o area";
    case Level1Area::Screen: return "in the screen RAM";
    case Level1Area::Housekeeping: return "in the basic houskeeping area";
    case Level1Area::Ram: return "";
    case Level1Area::Beyond16K: return "beyond the 16K RAM";
  }
  return "";
}

void Truncated(const FileContent& c, ListContext& context) {
  if (!c.bytes.empty()) context.MarkFault(&c.bytes.back(), &c.bytes.back());
  context.list.AddLine("truncated");
}

void Body(const FileContent& c, bool partialLastByte, ListContext& context) {
  ListSink& list = context.list;
  const std::uint8_t* d = c.bytes.data();
  const auto end = static_cast<std::uint32_t>(c.bytes.size());
  const std::uint32_t sync = c.sync;
  if (sync + 5 > end) {
    Truncated(c, context);
    return;
  }
  const std::uint32_t block = sync + 5;
  context.MarkLine(d + sync + 1);
  list.AddLine("Start address 41FEh level 1 machine code");
  context.MarkLine(d + sync + 3);
  const Fault* stopFault = c.Find(FaultKind::StopAddress);
  if (stopFault && stopFault->severity == Severity::Bad) context.MarkFault(d + sync + 3, d + sync + 4);
  list.AddLine(Format("Stop address %04Xh ", static_cast<unsigned>(c.stop.value_or(0))) +
               StopAddressText(c, kLevel1CodeStart));

  // Counts the transfer address, the program and the checksum byte together.
  const std::uint32_t k = end - block;
  if (k < 2) {
    // The transfer address is missing.
    Truncated(c, context);
    return;
  }
  context.MarkLine(d + block);
  // The low byte comes first, so 00h 42h is 4200h.
  const std::uint32_t transfer = d[block] | (static_cast<std::uint32_t>(d[block + 1]) << 8);
  const Fault* entryFault = c.Find(FaultKind::EntryAddress);
  if (entryFault && entryFault->severity == Severity::Bad) context.MarkFault(d + block, d + block + 1);
  list.AddLine(Format("transfer address %04Xh ", transfer) + AreaText(Level1AreaOf(transfer)));
  // Leaves out the two transfer bytes and the checksum: k = 20 dumps 17 bytes.
  if (k >= 3) HexDump(true, d + block + 2, k - 3, kProgramStart, context);

  context.MarkLine(d + end - 1);
  // The fault covers the whole block, since a failed sum does not tell which byte is wrong.
  if (c.checksum.check != Check::Holds) context.MarkFault(d + block, d + end - 1);
  list.AddLine(Format("checksum %02Xh ", c.checksum.stored) +
               (c.checksum.check == Check::Holds ? "ok" : "error"));
  if (partialLastByte) list.AddLine("last byte incomplete, possibly bad checksum");
}

}  // namespace

void AnalyseLevel1Code(TapeFile& file, ListContext& context) {
  const FileContent c = ReadContentAs(file, ContentKind::Level1Code);
  ListLevel1Header(c, context);
  Body(c, file.partialLastByte != 0, context);
  AddVerdict(c, file, context.list);
}

}  // namespace bitloom
