// Bitmap 129 and icon 128 as constant data. The canvas is built at compile
// time byte for byte as the bitmap file's DIB part: a 40-byte header, the
// palette as blue-green-red-reserved quads, then the rows bottom-up, each
// padded to a whole 32-bit word.

#include <array>
#include <cstddef>
#include <string_view>

#include "res/resources.h"
#include "view/wave_canvas.h"

namespace bitloom::res {
namespace {

constexpr const auto& kPalette = kWavePalette;
constexpr std::size_t kPixelBytes = kWaveStride * kWaveHeight;
constexpr std::size_t kCanvasSize = ui::kDibHeaderSize + 16 * 4 + kPixelBytes;

constexpr void Put32(std::array<std::uint8_t, kCanvasSize>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::array<std::uint8_t, kCanvasSize> MakeCanvas() {
  std::array<std::uint8_t, kCanvasSize> b{};
  Put32(b, 0, ui::kDibHeaderSize);
  Put32(b, 4, kWaveWidth);
  Put32(b, 8, kWaveHeight);  // positive height: bottom-up rows
  b[12] = 1;                 // planes
  b[14] = 4;                 // bits per pixel
  Put32(b, 16, 0);           // uncompressed
  Put32(b, 20, static_cast<std::uint32_t>(kPixelBytes));
  Put32(b, 24, 2835);  // 72 dpi, in pixels per metre
  Put32(b, 28, 2835);
  Put32(b, 32, 16);  // colours used
  Put32(b, 36, 0);
  for (std::size_t i = 0; i < 16; ++i) {
    b[ui::kDibHeaderSize + i * 4] = kPalette[i].b;
    b[ui::kDibHeaderSize + i * 4 + 1] = kPalette[i].g;
    b[ui::kDibHeaderSize + i * 4 + 2] = kPalette[i].r;
  }
  constexpr std::size_t bits = ui::kDibHeaderSize + 16 * 4;
  constexpr std::uint8_t twoPixels = kWaveBackground << 4 | kWaveBackground;
  for (std::size_t row = 0; row < kWaveHeight; ++row) {
    for (std::size_t x = 0; x < kWaveWidth / 2; ++x) b[bits + row * kWaveStride + x] = twoPixels;
  }
  return b;
}

constexpr std::array<std::uint8_t, kCanvasSize> kCanvas = MakeCanvas();

// A cassette: grey shell, white label with a red and a yellow stripe, two
// reels either side of the tape window, the head opening below.
// clang-format off
constexpr const char* kIcon32[] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "..0000000000000000000000000000..",
    ".088888888888888888888888888880.",
    ".088FFFFFFFFFFFFFFFFFFFFFFFF880.",
    ".088F9999999999999999999999F880.",
    ".088FFFFFFFFFFFFFFFFFFFFFFFF880.",
    ".088FF00000444444444400000FF880.",
    ".088FF07770411111111407770FF880.",
    ".088FF07070411111111407070FF880.",
    ".088FF07770411111111407770FF880.",
    ".088FF00000444444444400000FF880.",
    ".088FFFFFFFFFFFFFFFFFFFFFFFF880.",
    ".088FBBBBBBBBBBBBBBBBBBBBBBF880.",
    ".088FFFFFFFFFFFFFFFFFFFFFFFF880.",
    ".088888888888888888888888888880.",
    ".088888888888888888888888888880.",
    ".088888000000000000000000888880.",
    ".088880777777777777777777088880.",
    ".088807777077707707770777708880.",
    ".088077777077777777770777770880.",
    ".080777777777777777777777777080.",
    "..0000000000000000000000000000..",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};
// clang-format on

// clang-format off
constexpr const char* kIcon16[] = {
    "................",
    "................",
    "................",
    ".00000000000000.",
    "08FFFFFFFFFFFF80",
    "08F9999999999F80",
    "08F0004444000F80",
    "08F0704114070F80",
    "08F0004444000F80",
    "08FFFFFFFFFFFF80",
    "0888888888888880",
    "0888000000008880",
    "0880770770770880",
    ".00777777777700.",
    "................",
    "................",
};
// clang-format on

template <std::size_t N>
constexpr bool Square(const char* const (&rows)[N]) {
  for (const char* row : rows) {
    if (std::string_view(row).size() != N) return false;
  }
  return true;
}
static_assert(Square(kIcon32) && std::size(kIcon32) == 32);
static_assert(Square(kIcon16) && std::size(kIcon16) == 16);

constexpr ui::IconImage kIconImages[] = {{32, kIcon32}, {16, kIcon16}};
constexpr ui::IconResource kIcon{kPalette, kIconImages};

}  // namespace

std::span<const std::uint8_t> CanvasBitmap() { return kCanvas; }
const ui::IconResource& AppIcon() { return kIcon; }

}  // namespace bitloom::res
