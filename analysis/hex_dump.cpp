/*
 * Formats bytes as hex and characters in one reused line buffer, adding a line to the list when
 * sixteen bytes are in and a shortened one for the rest. The marks for a line, its first byte and
 * optionally the raw span behind each hex pair, go to the list before the line itself. The extent
 * is set at the end, even when there are no bytes.
 */
#include "analysis/hex_dump.h"

#include <array>
#include <string_view>

namespace bitloom {
namespace {

constexpr std::uint32_t kBytesPerLine = 16;
// Full line lengths are 71 and 66; the extent counts one less.
constexpr std::uint32_t kExtentCharsWithAddresses = 70;
constexpr std::uint32_t kExtentCharsWithout = 65;

char CharacterForm(std::uint8_t byte) {
  return (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
}

}  // namespace

void PutHexByte(char* destination, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  destination[0] = kDigits[(value >> 4) & 0xF];
  destination[1] = kDigits[value & 0xF];
}

void HexDump(bool withAddresses, const std::uint8_t* data, std::uint32_t length, std::uint32_t baseAddress,
             ListContext& context) {
  // With addresses the hex pairs start at column 5, the quotes stand at 53 and 70 and the
  // characters fill 54 to 69, which makes 71 columns.
  const std::uint32_t prefix = withAddresses ? 5 : 0;
  const std::uint32_t quote1 = prefix + 48;
  const std::uint32_t chars = prefix + 49;
  const std::uint32_t quote2 = prefix + 65;

  std::array<char, 71> line{};
  line.fill(' ');
  line[quote1] = '\'';
  line[quote2] = '\'';

  // Where each byte of a line lies, for a list that colours bytes.
  const bool cells = context.list.WantsCells();
  std::array<HexCell, kBytesPerLine> cell{};
  std::uint32_t n = 0;
  std::uint32_t lineAddress = baseAddress;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (n == 0) context.MarkLine(data + i);
    if (cells) {
      const std::optional<RawSpan> raw = context.RawSpanOf(data + i, data + i);
      // A byte with no raw position gets an all-ones span, so that cell n still belongs to byte n.
      cell[n] = {static_cast<std::uint16_t>(prefix + 3 * n), raw.value_or(RawSpan{0xFFFFFFFFu, 0xFFFFFFFFu})};
    }
    if (withAddresses && n == 0) {
      // PutHexByte uses just the low eight bits, so an address past FFFFh wraps to 0000.
      PutHexByte(&line[0], lineAddress >> 8);
      PutHexByte(&line[2], lineAddress);
      lineAddress += kBytesPerLine;
    }
    const std::uint8_t byte = data[i];
    PutHexByte(&line[prefix + 3 * n], byte);
    line[chars + n] = CharacterForm(byte);
    if (++n == kBytesPerLine) {
      if (cells) context.list.MarkCells(cell);
      context.list.AddLine(std::string_view(line.data(), quote2 + 1));
      n = 0;
    }
  }
  if (n != 0) {
    // Cells no byte reached still hold the previous line's digits.
    for (std::uint32_t i = n; i < kBytesPerLine; ++i) {
      line[prefix + 3 * i] = ' ';
      line[prefix + 3 * i + 1] = ' ';
    }
    // The closing quote moves up behind the last character: three left-over bytes without
    // addresses put it at column 52 and end the line at 53 characters, cutting off the old ones.
    line[chars + n] = '\'';
    if (cells) context.list.MarkCells(std::span<const HexCell>(cell.data(), n));
    context.list.AddLine(std::string_view(line.data(), chars + n + 1));
  }
  context.list.SetHorizontalExtent(
      context.listCharWidth * (withAddresses ? kExtentCharsWithAddresses : kExtentCharsWithout) + 4);
}

}  // namespace bitloom
