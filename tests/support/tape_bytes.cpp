#include "tests/support/tape_bytes.h"

namespace bitloom::test {

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Level2Program(std::uint16_t start, std::span<const BasicLine> lines) {
  Bytes out;
  std::uint32_t address = start;
  for (const BasicLine& line : lines) {
    // Address of the following line, past 2 link bytes, 2 number bytes, the text and its closing
    // zero. From 0x42E9 with 3 bytes of text it is 0x42F1.
    const std::uint32_t next = address + 4 + static_cast<std::uint32_t>(line.text.size()) + 1;
    out.push_back(static_cast<std::uint8_t>(next));
    out.push_back(static_cast<std::uint8_t>(next >> 8));
    out.push_back(static_cast<std::uint8_t>(line.number));
    out.push_back(static_cast<std::uint8_t>(line.number >> 8));
    out.insert(out.end(), line.text.begin(), line.text.end());
    out.push_back(0x00);
    address = next;
  }
  // A link of zero ends the program.
  out.push_back(0x00);
  out.push_back(0x00);
  return out;
}

Bytes Level2BasicTape(char name, std::span<const std::uint8_t> program, std::size_t leaderZeros) {
  Bytes out(leaderZeros, 0x00);
  // Without a leader the 0xA5 goes too, and the bytes start at the header.
  if (leaderZeros) out.push_back(0xA5);
  out.insert(out.end(), {0xD3, 0xD3, 0xD3, static_cast<std::uint8_t>(name)});
  out.insert(out.end(), program.begin(), program.end());
  return out;
}

Bytes SystemBlockBytes(const SystemBlock& block) {
  Bytes out{0x3C, static_cast<std::uint8_t>(block.data.size()), static_cast<std::uint8_t>(block.address),
            static_cast<std::uint8_t>(block.address >> 8)};
  // The checksum covers the address and the data, not the 0x3C or the count: a single byte 1 at
  // 0x5000 sums to 0x51, and the block is 3C 01 00 50 01 51.
  std::uint32_t sum = (block.address >> 8) + (block.address & 0xFF);
  for (std::uint8_t b : block.data) sum += b;
  out.insert(out.end(), block.data.begin(), block.data.end());
  out.push_back(static_cast<std::uint8_t>(sum));
  return out;
}

Bytes SystemTape(std::string_view name, std::initializer_list<SystemBlock> blocks, std::uint16_t transfer,
                 std::size_t leaderZeros) {
  Bytes out(leaderZeros, 0x00);
  if (leaderZeros) out.push_back(0xA5);
  out.push_back(0x55);
  out.insert(out.end(), name.begin(), name.end());
  for (const SystemBlock& block : blocks) {
    const Bytes b = SystemBlockBytes(block);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(),
             {0x78, static_cast<std::uint8_t>(transfer), static_cast<std::uint8_t>(transfer >> 8)});
  return out;
}

std::uint8_t Level1Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Makes the bytes plus their checksum come to 0 modulo 256: a sum of 0x1A5 gives 0x5B, and a sum
  // of 0 gives 0x100, which the cast cuts to 0.
  return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// start and end are written as given and not compared with the payload's size, so the caller has
// to make them agree.
Bytes Level1Tape(std::uint16_t start, std::uint16_t end, std::span<const std::uint8_t> payload,
                 std::size_t leaderZeros) {
  Bytes out(leaderZeros, 0x00);
  out.insert(out.end(), {0xA5, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
                         static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)});
  out.insert(out.end(), payload.begin(), payload.end());
  out.push_back(Level1Checksum(payload));
  return out;
}

Bytes Level1Lines(std::initializer_list<BasicLine> lines) {
  Bytes out;
  for (const BasicLine& line : lines) {
    out.push_back(static_cast<std::uint8_t>(line.number));
    out.push_back(static_cast<std::uint8_t>(line.number >> 8));
    out.insert(out.end(), line.text.begin(), line.text.end());
    out.push_back(0x0D);
  }
  return out;
}

void FillTapeFile(TapeFile& file, TapeSpeed speed, TapeContent content, std::span<const std::uint8_t> raw,
                  std::span<const std::uint8_t> framed) {
  file.speed = speed;
  file.contentType = content;
  file.ok = 1;
  file.raw.AssignCopy(raw.data(), raw.size());
  // Other speeds drop the framed bytes, so a record filled again keeps none from an earlier
  // high-speed fill.
  if (speed == TapeSpeed::HI) file.framed.AssignCopy(framed.data(), framed.size());
  else file.framed.Release();
}

}  // namespace bitloom::test
