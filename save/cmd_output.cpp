/*
 * Writes a load image as a run of records: the name, then the blocks in their order, then the
 * entry point. Write failures are left to the sink.
 */
#include "save/cmd_output.h"

#include <algorithm>

namespace bitloom {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

}  // namespace

void WriteCmd(const LoadImage& image, std::string_view name, OutputSink& out) {
  if (!name.empty()) {
    // The length has to fit in one byte, so a longer name is cut to 255 bytes.
    const std::size_t n = std::min(name.size(), kMaxNameBytes);
    const std::uint8_t head[2] = {kCmdNameRecord, static_cast<std::uint8_t>(n)};
    out.Write(head, 2);
    out.Write(name.data(), n);
  }
  for (const LoadBlock& block : image.blocks) {
    // A 600-byte block at 4200h becomes records at 4200h, 4300h and 4400h; the last holds 88 bytes
    // and has the length byte 90. An empty block writes no record.
    for (std::size_t at = 0; at < block.data.size(); at += kCmdMaxLoadBytes) {
      const std::size_t n = std::min(kCmdMaxLoadBytes, block.data.size() - at);
      const std::uint32_t address = (block.address + at) & 0xFFFF;
      // The length byte wraps: 256 data bytes and the address make 258, written 02h.
      const std::uint8_t head[4] = {kCmdLoadRecord, static_cast<std::uint8_t>(n + 2),
                                    static_cast<std::uint8_t>(address),
                                    static_cast<std::uint8_t>(address >> 8)};
      out.Write(head, 4);
      out.Write(block.data.data() + at, n);
    }
  }
  if (image.entry) {
    const std::uint8_t transfer[4] = {kCmdTransferRecord, 2, static_cast<std::uint8_t>(*image.entry),
                                      static_cast<std::uint8_t>(*image.entry >> 8)};
    out.Write(transfer, 4);
  }
}

}  // namespace bitloom
