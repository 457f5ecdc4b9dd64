#pragma once
// Pixel geometry and the dialog-unit conversion of dialog templates.

namespace bitloom::ui {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The dialog font's average character width and height in pixels. A dialog
// unit is a quarter of the one horizontally and an eighth of the other.
struct DialogBaseUnits {
  int avgCharWidth = 6;
  int charHeight = 13;
};

// Rounds half away from zero, as the dialog manager's multiply-divide does.
constexpr int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

constexpr int DuToPixelsX(int du, DialogBaseUnits base) { return MulDiv(du, base.avgCharWidth, 4); }
constexpr int DuToPixelsY(int du, DialogBaseUnits base) { return MulDiv(du, base.charHeight, 8); }

constexpr Rect DuToPixels(Rect du, DialogBaseUnits base) {
  return {DuToPixelsX(du.x, base), DuToPixelsY(du.y, base), DuToPixelsX(du.width, base),
          DuToPixelsY(du.height, base)};
}

constexpr Size DuToPixels(Size du, DialogBaseUnits base) {
  return {DuToPixelsX(du.width, base), DuToPixelsY(du.height, base)};
}

// The average character width the dialog manager derives from the pixel width
// of the 52 letters "A".."Z" "a".."z" in the dialog font.
constexpr int AverageCharWidthFromAlphabet(int alphabetWidth) { return (alphabetWidth / 26 + 1) / 2; }

}  // namespace bitloom::ui
