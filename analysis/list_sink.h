#pragma once
// Where the content producers write: whole list lines and the list's
// horizontal extent. The window's list box, the command-line tool and the
// tests all receive the same lines through this.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual void AddLine(std::string_view line) = 0;  // one list line, Windows-1252 bytes
  virtual void SetHorizontalExtent(std::uint32_t pixels) = 0;
  // The lines added from now on describe the file's raw bytes from this
  // offset on, until the next mark; lines before the first mark describe none.
  virtual void MarkRawOffset(std::uint32_t offset) { (void)offset; }
};

// Where each line lies in the file's raw bytes, as the producer marked it.
class LineOffsets {
 public:
  void Mark(std::uint32_t offset) { current_ = offset; }
  void LineAdded() { lines_.push_back(current_); }
  void Clear() {
    lines_.clear();
    current_.reset();
  }
  std::optional<std::uint32_t> Of(std::size_t line) const {
    return line < lines_.size() ? lines_[line] : std::nullopt;
  }
  std::size_t size() const { return lines_.size(); }

 private:
  std::vector<std::optional<std::uint32_t>> lines_;
  std::optional<std::uint32_t> current_;
};

// Keeps every line and the last extent set.
class VectorListSink : public ListSink {
 public:
  void AddLine(std::string_view line) override {
    lines.emplace_back(line);
    offsets.LineAdded();
  }
  void SetHorizontalExtent(std::uint32_t pixels) override {
    extent = pixels;
    ++extentSets;
  }
  void MarkRawOffset(std::uint32_t offset) override { offsets.Mark(offset); }
  void Clear() {
    lines.clear();
    offsets.Clear();
    extent = 0;
    extentSets = 0;
  }

  std::vector<std::string> lines;
  LineOffsets offsets;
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
  // The file shown, whose raw or de-framed bytes the producer reads; none
  // for lists of bytes that are no part of it.
  const TapeFile* file = nullptr;

  // The lines that follow describe the byte at `at`, when it lies in the
  // file's raw or de-framed bytes; a byte elsewhere marks nothing.
  void MarkLine(const std::uint8_t* at) const;
};

// Longer lines are cut and continued on a new list line, so no line ever
// outgrows the window's 360-character text buffer; the longest single piece
// a producer appends is 8 characters.
inline constexpr std::size_t kListLineCut = 350;

}  // namespace bitloom
