/*
 * Decodes packed 4-bit bitmaps and character-drawn icons into plain byte arrays. ParseDib4 checks
 * a bitmap's header and sizes and yields a view, which DibToRgbTopDown then expands without bounds
 * checks of its own on the pixel rows. The view borrows the caller's bytes, so they must outlive
 * it. IconToRgba is independent of that path and reads its rows directly.
 */
#include "ui/image.h"

namespace bitloom::ui {
namespace {

std::uint32_t Read32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<DibView> ParseDib4(std::span<const std::uint8_t> dib) {
  if (dib.size() < kDibHeaderSize) return std::nullopt;
  const std::uint32_t headerSize = Read32(dib, 0);
  const auto width = static_cast<std::int32_t>(Read32(dib, 4));
  const auto height = static_cast<std::int32_t>(Read32(dib, 8));
  const std::uint16_t bitCount = Read16(dib, 14);
  const std::uint32_t compression = Read32(dib, 16);
  std::uint32_t colours = Read32(dib, 32);
  if (headerSize < kDibHeaderSize || bitCount != 4 || compression != 0) return std::nullopt;
  // The lower bound on height also keeps the negation below within range.
  if (width <= 0 || height == 0 || width > 32768 || height > 32768 || height < -32768) return std::nullopt;
  // Zero means the full table of 16; a larger count is cut to what a 4-bit index can reach.
  if (colours == 0 || colours > 16) colours = 16;

  DibView view;
  view.width = width;
  view.bottomUp = height > 0;
  view.height = height > 0 ? height : -height;
  // Rows round up to whole 32-bit words: width 9 needs 36 bits, (36 + 31) / 32 = 2 words, so 8
  // bytes.
  view.stride = ((static_cast<std::size_t>(width) * 4 + 31) / 32) * 4;
  const std::size_t paletteAt = headerSize;
  const std::size_t bitsAt = paletteAt + colours * 4;
  const std::size_t bitsSize = view.stride * static_cast<std::size_t>(view.height);
  // Comparing bitsAt first keeps the unsigned subtraction from wrapping.
  if (bitsAt > dib.size() || dib.size() - bitsAt < bitsSize) return std::nullopt;
  view.palette = dib.subspan(paletteAt, colours * 4);
  view.bits = dib.subspan(bitsAt, bitsSize);
  return view;
}

std::vector<std::uint8_t> DibToRgbTopDown(const DibView& dib) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height) *
                                3);
  const std::size_t colours = dib.palette.size() / 4;
  std::size_t out = 0;
  for (int y = 0; y < dib.height; ++y) {
    const int row = dib.bottomUp ? dib.height - 1 - y : y;
    const std::uint8_t* line = dib.bits.data() + static_cast<std::size_t>(row) * dib.stride;
    for (int x = 0; x < dib.width; ++x) {
      const std::uint8_t byte = line[x / 2];
      // The high nibble is the left pixel: byte 0x3A gives index 3 at even x, then 10 at odd x.
      const std::size_t index = (x & 1) ? (byte & 0x0F) : (byte >> 4);
      // An index beyond a short palette leaves the pixel black, as the buffer starts zeroed.
      if (index < colours) {
        rgb[out] = dib.palette[index * 4 + 2];
        rgb[out + 1] = dib.palette[index * 4 + 1];
        rgb[out + 2] = dib.palette[index * 4];
      }
      out += 3;
    }
  }
  return rgb;
}

std::vector<std::uint8_t> IconToRgba(const IconImage& image, std::span<const Rgb> palette) {
  const auto size = static_cast<std::size_t>(image.size);
  std::vector<std::uint8_t> rgba(size * size * 4, 0);
  for (std::size_t y = 0; y < size && y < image.rows.size(); ++y) {
    const char* row = image.rows[y];
    for (std::size_t x = 0; x < size && row[x] != '\0'; ++x) {
      const int index = HexValue(row[x]);
      // '.' and other non-hex characters come back as -1; skipping them keeps alpha 0.
      if (index < 0 || static_cast<std::size_t>(index) >= palette.size()) continue;
      std::uint8_t* px = &rgba[(y * size + x) * 4];
      px[0] = palette[static_cast<std::size_t>(index)].r;
      px[1] = palette[static_cast<std::size_t>(index)].g;
      px[2] = palette[static_cast<std::size_t>(index)].b;
      px[3] = 255;
    }
  }
  return rgba;
}

}  // namespace bitloom::ui
