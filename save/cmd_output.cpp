/*
 * Turns a file's decoded content into a /CMD byte stream: the name record, then the load records
 * block by block in content order, then the transfer record, all pushed straight to the sink.
 */
#include "save/cmd_output.h"

#include <algorithm>

#include "decode/tape_format.h"

namespace bitloom {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

}  // namespace

void WriteCmd(const FileContent& content, OutputSink& out) {
  const std::string& name = content.name;
  if (!name.empty()) {
    const std::size_t n = std::min(name.size(), kMaxNameBytes);
    const std::uint8_t head[2] = {kCmdNameRecord, static_cast<std::uint8_t>(n)};
    out.Write(head, 2);
    out.Write(name.data(), n);
  }
  // 600 bytes at 5000h become records at 5000h, 5100h and 5200h with 256, 256 and 88 data bytes
  // and length bytes 02h, 02h and 5Ah.
  auto records = [&out](std::uint32_t address, const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += kCmdMaxLoadBytes) {
      const std::size_t n = std::min(kCmdMaxLoadBytes, size - at);
      const std::uint32_t from = (address + at) & 0xFFFF;
      // The length byte wraps: 256 data bytes and the address make 258, written 02h.
      const std::uint8_t head[4] = {kCmdLoadRecord, static_cast<std::uint8_t>(n + 2),
                                    static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(from >> 8)};
      out.Write(head, 4);
      out.Write(data + at, n);
    }
  };
  for (const TapeBlock& block : content.blocks) {
    const std::vector<std::uint8_t>& bytes = block.load.bytes;
    // A block of 20h bytes at FFF0h splits into 10h and 10h; for a block that fits, the second
    // call gets size 0 and writes nothing.
    const std::size_t before = std::min<std::size_t>(bytes.size(), kMemorySize - block.load.address);
    records(block.load.address, bytes.data(), before);
    records(0, bytes.data() + before, bytes.size() - before);
  }
  if (content.entry) {
    const std::uint8_t transfer[4] = {kCmdTransferRecord, 2, static_cast<std::uint8_t>(*content.entry),
                                      static_cast<std::uint8_t>(*content.entry >> 8)};
    out.Write(transfer, 4);
  }
}

}  // namespace bitloom
