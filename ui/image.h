#pragma once
// The two image formats the toolkit shows: a 4-bit device-independent bitmap
// (the strip's canvas, bottom-up rows padded to 32-bit words, a 16-colour
// palette in blue-green-red-reserved order) and a palette icon drawn as rows
// of characters.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/rgb.h"

namespace bitloom::ui {

// A packed DIB: header, palette, pixels, as a bitmap resource stores it.
struct DibView {
  int width = 0;
  int height = 0;  // always positive; bottomUp says which row comes first
  bool bottomUp = true;
  std::span<const std::uint8_t> palette;  // 4 bytes per entry, B G R 0
  std::span<const std::uint8_t> bits;
  std::size_t stride = 0;
};

inline constexpr std::size_t kDibHeaderSize = 40;

// Only uncompressed 4-bit bitmaps are accepted; anything short or malformed
// gives nothing rather than a read past the end.
std::optional<DibView> ParseDib4(std::span<const std::uint8_t> dib);

// Three bytes per pixel, top row first.
std::vector<std::uint8_t> DibToRgbTopDown(const DibView& dib);

// One image of an icon: size rows of size characters, each a hexadecimal
// palette index or '.' for a transparent pixel.
struct IconImage {
  int size = 0;
  std::span<const char* const> rows;
};

struct IconResource {
  std::span<const Rgb> palette;
  std::span<const IconImage> images;
};

// Four bytes per pixel (R G B A), top row first; transparent pixels have A = 0.
std::vector<std::uint8_t> IconToRgba(const IconImage& image, std::span<const Rgb> palette);

}  // namespace bitloom::ui
