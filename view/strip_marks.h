#pragma once
// What the strip draws over the recording to be worked with: a time ruler
// along its top, and, at zooms where they fit, the decoded bits over their
// cells and each byte's value over its bits.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/tape_file.h"
#include "view/wave_canvas.h"

namespace bitloom {

// A 3 x 5 pixel font for digits, the hex letters and ":."; other characters
// draw nothing. A text of n characters is 4n - 1 pixels wide.
int StripTextWidth(std::string_view text);
// topRow is the row of the glyphs' top line (rows count from the bottom);
// pixels off the canvas are not drawn.
void DrawStripText(WaveCanvas& canvas, int x, int topRow, std::string_view text, std::uint8_t colour);

// Where the strip shows the recording: sample `first` in column 0, each
// column `perColumn` samples wide ("All": the fraction of the recording).
struct StripView {
  double first = 0;
  double perColumn = 0;
  double ColumnOf(double sample) const { return (sample - first) / perColumn; }
};

// The time of a millisecond count as the ruler labels it, "m:ss.sss".
std::string RulerLabel(std::uint64_t milliseconds);

struct RulerTick {
  int column = 0;
  std::string label;
};
// The ticks at the zoom's natural step: the shortest of 1, 2, 5 ms ... 10 min
// that leaves room for a label between two ticks.
std::vector<RulerTick> RulerTicks(const StripView& view, std::uint32_t sampleRate);
void DrawRuler(WaveCanvas& canvas, const std::vector<RulerTick>& ticks);

// The bytes of the selected file as the strip draws them over their cells.
struct StripBytes {
  TapeSpeed speed = TapeSpeed::L2;
  std::span<const std::uint8_t> raw;
  std::span<const std::uint8_t> framed;          // high speed: the bytes without their framing bits
  std::span<const std::uint32_t> bytePositions;  // where each raw byte starts
  std::uint32_t endPos = 0;
  std::vector<std::uint32_t> uncertain;  // raw offsets, ascending
  std::vector<RawSpan> failed;           // bytes of blocks whose checks fail
};

// One bit cell of the tape: its samples, its value, and for high speed
// whether it is a byte's framing bit.
struct BitCell {
  double begin = 0;
  double end = 0;
  std::uint8_t value = 0;
  bool framing = false;
  std::uint32_t rawOffset = 0;
};
// The cells of raw bytes [firstByte, endByte). A Level I/II byte's eight
// cells share its length; a high-speed 0 lasts a cycle twice a 1's length.
std::vector<BitCell> BitCells(const StripBytes& bytes, std::uint32_t firstByte, std::uint32_t endByte);

// The bit digits (rows 9-13) and byte values (rows 17-21) of the bytes in
// view, each only where it fits its cells; uncertain bytes in magenta, bytes
// of failed blocks in red, high-speed framing bits in green.
void DrawStripBytes(WaveCanvas& canvas, const StripBytes& bytes, const StripView& view);

}  // namespace bitloom
