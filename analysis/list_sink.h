#pragma once
// Where the content producers write: whole list lines and the list's
// horizontal extent. The window's list box, the command-line tool and the
// tests all receive the same lines through this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bitloom {

class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual void AddLine(std::string_view line) = 0;  // one list line, Windows-1252 bytes
  virtual void SetHorizontalExtent(std::uint32_t pixels) = 0;
};

// Keeps every line and the last extent set.
class VectorListSink : public ListSink {
 public:
  void AddLine(std::string_view line) override { lines.emplace_back(line); }
  void SetHorizontalExtent(std::uint32_t pixels) override {
    extent = pixels;
    ++extentSets;
  }
  void Clear() {
    lines.clear();
    extent = 0;
    extentSets = 0;
  }

  std::vector<std::string> lines;
  std::uint32_t extent = 0;
  std::uint32_t extentSets = 0;
};

// What a producer needs of the window besides the list: the pixel width of one
// character of the list font, and the widest program line written in this fill
// (reset to 0 by the content view before each fill).
struct ListContext {
  ListSink& list;
  std::uint32_t listCharWidth = 8;
  std::uint32_t listWidthChars = 0;
};

// Longer lines are cut and continued on a new list line, so no line ever
// outgrows the window's 360-character text buffer; the longest single piece
// a producer appends is 8 characters.
inline constexpr std::size_t kListLineCut = 350;

}  // namespace bitloom
