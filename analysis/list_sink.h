#pragma once
// Where the content producers write: whole list lines and the list's
// horizontal extent. The window's list box, the command-line tool and the
// tests all receive the same lines through this.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

// One byte a hex dump line shows: the column of its first digit, and the
// raw bytes it stands for (a high-speed byte's nine bits span two).
struct HexCell {
  std::uint16_t column = 0;
  RawSpan raw;
};

class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual void AddLine(std::string_view line) = 0;  // one list line, Windows-1252 bytes
  virtual void SetHorizontalExtent(std::uint32_t pixels) = 0;
  // The lines added from now on describe the file's raw bytes from this
  // offset on, until the next mark; lines before the first mark describe none.
  virtual void MarkRawOffset(std::uint32_t offset) { (void)offset; }
  // The next line added reports a fault in these bytes (none: the first
  // fault reported so far, for a verdict).
  virtual void MarkFault(std::optional<RawSpan> bytes) { (void)bytes; }
  // Whether the sink keeps the bytes of each hex dump line (MarkCells).
  virtual bool WantsCells() const { return false; }
  // The next line added shows these bytes.
  virtual void MarkCells(std::span<const HexCell> cells) { (void)cells; }
};

// Where each line lies in the file's raw bytes, as the producer marked it,
// and which lines report faults in which bytes.
class LineOffsets {
 public:
  void Mark(std::uint32_t offset) { current_ = offset; }
  void MarkFault(std::optional<RawSpan> bytes) {
    if (!bytes && !faults_.empty()) bytes = faults_.front();
    pendingFault_ = bytes ? bytes : RawSpan{kNoByte, kNoByte};
  }
  void MarkCells(std::span<const HexCell> cells) { pendingCells_.assign(cells.begin(), cells.end()); }
  void LineAdded() {
    Line line{current_, std::nullopt, std::move(pendingCells_)};
    if (pendingFault_) {
      line.fault = pendingFault_;
      // A double click on it leads to the first faulty byte.
      if (pendingFault_->first != kNoByte) {
        line.offset = pendingFault_->first;
        faults_.push_back(*pendingFault_);
      }
    }
    pendingFault_.reset();
    pendingCells_.clear();
    lines_.push_back(std::move(line));
  }
  void Clear() {
    lines_.clear();
    faults_.clear();
    current_.reset();
    pendingFault_.reset();
    pendingCells_.clear();
  }
  std::optional<std::uint32_t> Of(std::size_t line) const {
    return line < lines_.size() ? lines_[line].offset : std::nullopt;
  }
  // Whether the line reports a fault.
  bool IsFault(std::size_t line) const { return line < lines_.size() && lines_[line].fault.has_value(); }
  std::span<const HexCell> CellsOf(std::size_t line) const {
    return line < lines_.size() ? std::span<const HexCell>(lines_[line].cells) : std::span<const HexCell>();
  }
  // The bytes of every fault reported, in the order reported.
  const std::vector<RawSpan>& Faults() const { return faults_; }
  // The bytes the line describes: from its offset up to the next line's
  // that starts later (or the last byte).
  std::optional<RawSpan> BytesOf(std::size_t line, std::uint32_t rawLength) const;
  std::size_t size() const { return lines_.size(); }

 private:
  static constexpr std::uint32_t kNoByte = 0xFFFFFFFFu;
  struct Line {
    std::optional<std::uint32_t> offset;
    std::optional<RawSpan> fault;
    std::vector<HexCell> cells;
  };
  std::vector<Line> lines_;
  std::vector<RawSpan> faults_;
  std::optional<std::uint32_t> current_;
  std::optional<RawSpan> pendingFault_;
  std::vector<HexCell> pendingCells_;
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
  void MarkFault(std::optional<RawSpan> bytes) override { offsets.MarkFault(bytes); }
  bool WantsCells() const override { return wantsCells; }
  void MarkCells(std::span<const HexCell> cells) override { offsets.MarkCells(cells); }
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
  bool wantsCells = false;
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
  // The raw bytes that hold bytes [first, last] of the raw or de-framed
  // bytes; nothing for bytes elsewhere.
  std::optional<RawSpan> RawSpanOf(const std::uint8_t* first, const std::uint8_t* last) const;
  // The next line reports a fault in bytes [first, last] (see RawSpanOf).
  void MarkFault(const std::uint8_t* first, const std::uint8_t* last) const;
};

// Longer lines are cut and continued on a new list line, so no line ever
// outgrows the window's 360-character text buffer; the longest single piece
// a producer appends is 8 characters.
inline constexpr std::size_t kListLineCut = 350;

}  // namespace bitloom
