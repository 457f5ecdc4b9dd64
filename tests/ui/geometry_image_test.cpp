/*
 * Checks the toolkit's plain calculations without a dialog or a backend: dialog units to pixels,
 * the text of a numeric edit, 4-bit bitmaps and icon rows. Most tests walk a table of inputs and
 * expected results. The bitmap tests share SmallDib, which builds a valid image; the refusal test
 * then damages copies of it, one field or length at a time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls.h"
#include "ui/geometry.h"
#include "ui/image.h"

namespace bitloom::ui {
namespace {

// x and width scale by base / 4, y and height by base / 8, and halves round up: 303 * 6 / 4 =
// 454.5 gives 455.
TEST(DialogUnits, ConvertWithTheDialogManagersRounding) {
  struct Case {
    Rect du;
    DialogBaseUnits base;
    Rect px;
  };
  const Case cases[] = {
      {{0, 0, 4, 8}, {6, 13}, {0, 0, 6, 13}},
      {{54, 3, 303, 52}, {6, 13}, {81, 5, 455, 85}},  // 4.875 -> 5, 84.5 -> 85
      {{1, 1, 2, 3}, {7, 15}, {2, 2, 4, 6}},          // 1.75 -> 2, 1.875 -> 2, 5.625 -> 6
      {{410, 246, 0, 0}, {5, 12}, {513, 369, 0, 0}},  // 512.5 rounds up
  };
  for (const Case& c : cases) {
    const Rect r = DuToPixels(c.du, c.base);
    EXPECT_EQ(r.x, c.px.x);
    EXPECT_EQ(r.y, c.px.y);
    EXPECT_EQ(r.width, c.px.width);
    EXPECT_EQ(r.height, c.px.height);
  }
  // -1.5 gives -2: halves round away from zero on the negative side too.
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  // 52 letters 312 px wide: 12 per pair, 6 on average.
  EXPECT_EQ(AverageCharWidthFromAlphabet(312), 6);
  EXPECT_EQ(AverageCharWidthFromAlphabet(290), 6);  // 11.15 per pair rounds to 6
  // 259 / 26 is 9.96 per pair, or 4.98 on average.
  EXPECT_EQ(AverageCharWidthFromAlphabet(259), 5);
}

// Blanks around the number are skipped. Any other stray character, or a value above 32 bits, makes
// the whole result 0, so callers can't tell bad input from a real zero.
TEST(NumericEdit, ReadsUnsignedDecimalOrZero) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  const Case cases[] = {{"", 0},
                        {"0", 0},
                        {"123", 123},
                        {" 42 ", 42},
                        {"12a", 0},
                        {"-1", 0},
                        {"4294967295", 4294967295u},
                        {"4294967296", 0},
                        {"99999999999999999999", 0},
                        {"1 2", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseUnsigned(c.text), c.value) << '"' << c.text << '"';
}

// A 3 x 2 bitmap, bottom row first: the top row reads 1 2 3, the bottom 4 5 6.
std::vector<std::uint8_t> SmallDib(std::int32_t height) {
  // Header, 16 palette entries of 4 bytes and two rows. Three 4-bit pixels need 12 bits, but rows
  // are padded to 4 bytes.
  std::vector<std::uint8_t> b(kDibHeaderSize + 16 * 4 + 2 * 4, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 3);
  // A negative height marks a bitmap stored top row first.
  put32(8, static_cast<std::uint32_t>(height));
  b[12] = 1;
  b[14] = 4;
  for (std::size_t i = 0; i < 16; ++i) b[40 + i * 4 + 2] = static_cast<std::uint8_t>(i * 10);  // red = 10 i
  const std::size_t bits = 40 + 64;
  const bool bottomUp = height > 0;
  // With a positive height the bottom row is stored first, so the top row starts 4 bytes in.
  const std::size_t top = bottomUp ? 4 : 0, bottom = bottomUp ? 0 : 4;
  // The high half of each byte is the left pixel: 12 30 holds 1, 2, 3 and an unused half.
  b[bits + top] = 0x12;
  b[bits + top + 1] = 0x30;
  b[bits + bottom] = 0x45;
  b[bits + bottom + 1] = 0x60;
  return b;
}

TEST(Dib, ReadsRowsInDisplayOrderEitherWayUp) {
  for (std::int32_t height : {2, -2}) {
    const auto bytes = SmallDib(height);
    const auto dib = ParseDib4(bytes);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->width, 3);
    EXPECT_EQ(dib->height, 2);
    EXPECT_EQ(dib->stride, 4u);
    const auto rgb = DibToRgbTopDown(*dib);
    ASSERT_EQ(rgb.size(), 18u);
    const int reds[] = {10, 20, 30, 40, 50, 60};
    // Every third byte is a red value, and palette entry n has red 10 * n.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(rgb[static_cast<std::size_t>(i) * 3], reds[i]) << height << ' ' << i;
  }
}

TEST(Dib, RefusesWhatIsNotAWholeFourBitBitmap) {
  auto good = SmallDib(2);
  std::vector<std::vector<std::uint8_t>> bad;
  bad.emplace_back(good.begin(), good.end() - 1);     // pixels cut short
  bad.emplace_back(good.begin(), good.begin() + 20);  // header cut short
  auto eightBit = good;
  eightBit[14] = 8;
  bad.push_back(eightBit);
  auto compressed = good;
  compressed[16] = 2;
  bad.push_back(compressed);
  auto zeroWidth = good;
  zeroWidth[4] = 0;
  bad.push_back(zeroWidth);
  for (const auto& b : bad) EXPECT_FALSE(ParseDib4(b));
}

// A digit picks an opaque palette colour, while '.' and 'x' both give four zero bytes. The '0'
// pixel is black too, but its alpha is 255.
TEST(Icon, TurnsPaletteRowsIntoRgbaWithTransparency) {
  const Rgb palette[] = {{0, 0, 0}, {255, 0, 0}};
  const char* const rows[] = {"1.", "0x"};
  const IconImage image{2, rows};
  const auto rgba = IconToRgba(image, palette);
  const std::vector<std::uint8_t> expected = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(rgba, expected);
}

}  // namespace
}  // namespace bitloom::ui
