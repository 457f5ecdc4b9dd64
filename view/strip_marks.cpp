/*
 * Paints a time ruler along the strip's top and the decoded bits and byte values near its bottom.
 * For the ruler, RulerTicks turns a view and a sample rate into labelled columns, and DrawRuler
 * paints that list. For the bytes, DrawStripBytes finds the raw bytes in view, has BitCells split
 * them into cells, then paints boundaries and bits first and byte values last, since a later box
 * covers what lies beneath it. Positions stay in samples, as doubles, until StripView::ColumnOf
 * converts them. No state is kept between calls.
 */
#include "view/strip_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "decode/tape_format.h"

namespace bitloom {
namespace {

// Rows of each glyph from the top, three pixels a row, the left one the high bit.
struct Glyph {
  char c;
  std::array<std::uint8_t, 5> rows;
};
// Read in binary, the rows of 'A' are 010, 101, 111, 101, 101: a peak, two sides, a bar, two
// sides.
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}},
};
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// The ruler: ticks down from the top edge, labels just under them.
constexpr int kRulerTickLow = kWaveHeight - 4;
// The label fills rows 71 to 75; its box reaches one row further each way, so it shares row 76
// with the lower end of the ticks.
constexpr int kRulerLabelTop = kRulerTickLow - 1;
constexpr int kRulerLabelGap = 8;  // pixels between one label and the next tick
// Must stay ascending: RulerTicks takes the first step that is wide enough and falls back on the
// last.
constexpr std::uint64_t kRulerStepsMs[] = {1,      2,      5,      10,      20,      50,     100,   200,
                                           500,    1000,   2000,   5000,    10000,   15000,  30000, 60000,
                                           120000, 300000, 600000, 1200000, 1800000, 3600000};

// The bytes: their bits low on the strip, their values above them.
constexpr int kBitTop = 13;
constexpr int kByteTop = 21;
// The line spans the boxes of both labels, rows 8 to 14 for bits and 16 to 22 for bytes, so rows
// 15 and 23 still show where a box covers the rest.
constexpr int kBoundaryLow = 8;
constexpr int kBoundaryHigh = 23;
constexpr double kMinBitPixels = kGlyphWidth + 1;
// Two digits take 7 pixels; the eighth parts them from the next value.
constexpr double kMinBytePixels = 2 * kGlyphAdvance;

constexpr std::uint8_t kLabelBox = 0;          // black
constexpr std::uint8_t kBitColour = 7;         // silver
constexpr std::uint8_t kByteColour = 15;       // white
constexpr std::uint8_t kBoundaryColour = 8;    // grey
constexpr std::uint8_t kFramingColour = 10;    // green: a high-speed byte's framing bit
constexpr std::uint8_t kFailedColour = 9;      // red: bytes of a block whose checks fail
constexpr std::uint8_t kUncertainColour = 13;  // magenta

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// WaveCanvas::Set computes its array index unchecked, so column -1 or 450 would change a pixel
// elsewhere. Labels at the edges do reach such columns.
void Put(WaveCanvas& canvas, int x, int y, std::uint8_t colour) {
  if (x >= 0 && x < kWaveWidth && y >= 0 && y < kWaveHeight) canvas.Set(x, y, colour);
}

// Uses floor because a plain cast would turn -0.5 into column 0 and show something that lies left
// of the strip.
int Column(double c) { return static_cast<int>(std::floor(c)); }

}  // namespace

int StripTextWidth(std::string_view text) {
  // The last glyph needs no gap after it, so eight characters give 31. Empty text is handled
  // apart, as the formula would give -1.
  return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

void DrawStripText(WaveCanvas& canvas, int x, int topRow, std::string_view text, std::uint8_t colour) {
  for (char c : text) {
    // A character without a glyph still advances x below, leaving a blank of one glyph's width.
    if (const Glyph* g = GlyphOf(c)) {
      for (int r = 0; r < kGlyphHeight; ++r) {
        for (int b = 0; b < kGlyphWidth; ++b) {
          // For b = 0, 1, 2 the mask is 4, 2, 1, left pixel first. Canvas rows count upwards, so r
          // is subtracted.
          if (g->rows[static_cast<std::size_t>(r)] & (4 >> b)) Put(canvas, x + b, topRow - r, colour);
        }
      }
    }
    x += kGlyphAdvance;
  }
}

std::string RulerLabel(std::uint64_t milliseconds) {
  // Minutes are not carried into hours: 61005 gives 1:01.005 and 3600000 gives 60:00.000. Even the
  // largest 64-bit count has only 15 digits of minutes, which fits.
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02u.%03u", static_cast<unsigned long long>(milliseconds / 60000),
                static_cast<unsigned>(milliseconds / 1000 % 60), static_cast<unsigned>(milliseconds % 1000));
  return text;
}

std::vector<RulerTick> RulerTicks(const StripView& view, std::uint32_t sampleRate) {
  std::vector<RulerTick> ticks;
  if (sampleRate == 0 || view.perColumn <= 0) return ticks;
  const double pixelsPerMs = sampleRate / 1000.0 / view.perColumn;
  const double lastMs = (view.first + kWaveWidth * view.perColumn) * 1000.0 / sampleRate;
  // The time at the right edge has the longest label in view, since minutes only gain digits, so a
  // step that fits it fits the others too.
  const int labelWidth = StripTextWidth(RulerLabel(static_cast<std::uint64_t>(lastMs)));
  std::uint64_t step = kRulerStepsMs[std::size(kRulerStepsMs) - 1];
  for (std::uint64_t s : kRulerStepsMs) {
    // At 44100 Hz and 441 samples a column, a millisecond is 0.1 pixel and the label 31 pixels
    // wide. A step of 200 ms gives 20 pixels, too few for 31 + 8; 500 ms gives 50 and is taken.
    if (static_cast<double>(s) * pixelsPerMs >= labelWidth + kRulerLabelGap) {
      step = s;
      break;
    }
  }
  const double firstMs = view.first * 1000.0 / sampleRate;
  // Rounds the start up to a multiple of the step, so ticks keep to round times as the view moves:
  // from 1234 ms with step 500, the first is 1500.
  for (std::uint64_t t = static_cast<std::uint64_t>(std::ceil(firstMs / static_cast<double>(step))) * step;;
       t += step) {
    const double column = view.ColumnOf(static_cast<double>(t) * sampleRate / 1000.0);
    if (column >= kWaveWidth) break;
    if (column >= 0) ticks.push_back({Column(column), RulerLabel(t)});
  }
  return ticks;
}

void DrawRuler(WaveCanvas& canvas, const std::vector<RulerTick>& ticks) {
  for (const RulerTick& tick : ticks) {
    for (int y = kRulerTickLow; y < kWaveHeight; ++y) Put(canvas, tick.column, y, kWaveZeroLine);
    const int x = tick.column + 2;
    const int width = StripTextWidth(tick.label);
    // The box ends at x + width, so a label is left out unless its box fits whole. Its tick is
    // already drawn.
    if (x + width >= kWaveWidth) continue;
    // A label stays readable over a loud trace: it sits on the background.
    for (int y = kRulerLabelTop - kGlyphHeight; y <= kRulerLabelTop + 1; ++y) {
      // Column x - 1 is the one just right of the tick, so the box leaves its own tick intact.
      for (int dx = -1; dx <= width; ++dx) Put(canvas, x + dx, y, kWaveBackground);
    }
    DrawStripText(canvas, x, kRulerLabelTop, tick.label, kWaveZeroLine);
  }
}

std::vector<BitCell> BitCells(const StripBytes& bytes, std::uint32_t firstByte, std::uint32_t endByte) {
  std::vector<BitCell> cells;
  // A byte needs both a value and a position, so the shorter span sets the limit.
  const std::size_t n = std::min(bytes.raw.size(), bytes.bytePositions.size());
  endByte = static_cast<std::uint32_t>(std::min<std::size_t>(endByte, n));
  const bool hi = bytes.speed == TapeSpeed::HI;
  constexpr std::uint64_t kStreamBit = 8ull * kHiStreamStart;
  for (std::uint32_t i = firstByte; i < endByte; ++i) {
    const double begin = bytes.bytePositions[i];
    // Where no next byte exists, endPos closes the cell, but at least one sample after begin, so
    // the length stays positive.
    double end = i + 1 < n ? bytes.bytePositions[i + 1] : std::max<double>(bytes.endPos, begin + 1);
    // The last byte of a file, or one before a gap, takes its neighbour's length.
    if (i > 0) {
      const double before = begin - bytes.bytePositions[i - 1];
      // If the previous byte took 100 samples and the next starts 350 later, 350 exceeds 200 and
      // this byte gets 100. Byte 0 has no neighbour before it and keeps its full distance.
      if (before > 0 && end - begin > 2 * before) end = begin + before;
    }
    const std::uint8_t b = bytes.raw[i];
    double weights = 0;
    // The weights share out the byte's measured length. A high-speed 0xF0 weighs 4 + 8 = 12, so
    // over 120 samples its ones last 10 each and its zeros 20.
    for (int k = 7; k >= 0; --k) weights += hi && !((b >> k) & 1) ? 2 : 1;
    double at = begin;
    for (int k = 7; k >= 0; --k) {
      const std::uint8_t value = (b >> k) & 1;
      const double length = (end - begin) * ((hi && !value ? 2 : 1) / weights);
      const std::uint64_t bit = 8ull * i + static_cast<std::uint64_t>(7 - k);
      // Bits are numbered through the raw bytes, high bit first. Counting from the stream's start,
      // bits 0, 9, 18 and so on are framing, so the framing bit moves one place to the right in
      // each following byte.
      const bool framing = hi && bit >= kStreamBit && (bit - kStreamBit) % 9 == 0;
      // Exactly eight cells a byte, in bit order: DrawStripBytes relies on index modulo 8 being
      // the bit's place in its byte.
      cells.push_back({at, at + length, value, framing, i});
      at += length;
    }
  }
  return cells;
}

void DrawStripBytes(WaveCanvas& canvas, const StripBytes& bytes, const StripView& view) {
  const std::size_t n = std::min(bytes.raw.size(), bytes.bytePositions.size());
  // The average below divides by n - 1, so it takes two positions.
  if (n < 2 || view.perColumn <= 0) return;
  // Too small to tell bytes apart: nothing to draw, and nothing to walk.
  const double averageByte =
      (static_cast<double>(bytes.bytePositions[n - 1]) - bytes.bytePositions[0]) / static_cast<double>(n - 1);
  if (averageByte / view.perColumn < kMinBytePixels) return;

  const double last = view.first + kWaveWidth * view.perColumn;
  const std::span<const std::uint32_t> pos = bytes.bytePositions.first(n);
  // Both searches need ascending positions. The byte before the first one starting after the left
  // edge is the one that edge cuts, hence the step back by one.
  const auto from = std::upper_bound(pos.begin(), pos.end(), view.first);
  const auto to = std::lower_bound(pos.begin(), pos.end(), last);
  const auto firstByte = static_cast<std::uint32_t>(from == pos.begin() ? 0 : from - pos.begin() - 1);
  // One byte beyond the right edge is included, because a high-speed value always ends in the raw
  // byte after its framing bit's.
  const auto endByte = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(to - pos.begin() + 1, n));
  const std::vector<BitCell> cells = BitCells(bytes, firstByte, endByte);

  // A failed block outranks an uncertain byte. With uncertain offsets 12 and 40, the range 13 to
  // 14 finds 40, which is past its end, so the plain colour stays.
  auto stateColour = [&bytes](std::uint32_t rawFirst, std::uint32_t rawLast, std::uint8_t plain) {
    for (const RawSpan& f : bytes.failed) {
      if (f.Meets({rawFirst, rawLast})) return kFailedColour;
    }
    const auto u = std::lower_bound(bytes.uncertain.begin(), bytes.uncertain.end(), rawFirst);
    if (u != bytes.uncertain.end() && *u <= rawLast) return kUncertainColour;
    return plain;
  };
  auto boundary = [&canvas, &view](double sample) {
    const double c = view.ColumnOf(sample);
    if (c < 0 || c >= kWaveWidth) return;
    for (int y = kBoundaryLow; y <= kBoundaryHigh; ++y) Put(canvas, Column(c), y, kBoundaryColour);
  };
  auto label = [&canvas, &view](double begin, double end, const char* text, int top, std::uint8_t colour,
                                double minimum) {
    // Tested for each label, since single cells can be narrower than the average that let the
    // drawing start.
    if ((end - begin) / view.perColumn < minimum) return;
    const int width = StripTextWidth(text);
    const int x = Column(view.ColumnOf((begin + end) / 2)) - width / 2;
    // On a dark box of its own, so that neither the trace nor a boundary runs through it.
    for (int y = top - kGlyphHeight; y <= top + 1; ++y) {
      for (int dx = -1; dx <= width; ++dx) Put(canvas, x + dx, y, kLabelBox);
    }
    DrawStripText(canvas, x, top, text, colour);
  };
  static constexpr char kHex[] = "0123456789ABCDEF";

  for (const BitCell& c : cells) {
    // High-speed values do not line up with raw bytes, so their boundaries stand at framing bits;
    // otherwise each eighth cell starts a byte.
    if (bytes.speed == TapeSpeed::HI ? c.framing : (&c - cells.data()) % 8 == 0) boundary(c.begin);
    const char digit[2] = {static_cast<char>('0' + c.value), 0};
    const std::uint8_t colour =
        c.framing ? kFramingColour : stateColour(c.rawOffset, c.rawOffset, kBitColour);
    label(c.begin, c.end, digit, kBitTop, colour, kMinBitPixels);
  }
  if (bytes.speed != TapeSpeed::HI) {
    for (std::size_t k = 0; k + 8 <= cells.size(); k += 8) {
      const std::uint32_t i = cells[k].rawOffset;
      const char text[3] = {kHex[bytes.raw[i] >> 4], kHex[bytes.raw[i] & 15], 0};
      label(cells[k].begin, cells[k + 7].end, text, kByteTop, stateColour(i, i, kByteColour), kMinBytePixels);
    }
    return;
  }
  // High speed: a byte's value stands over the eight bits after its framing bit.
  for (std::size_t k = 0; k + 9 <= cells.size(); ++k) {
    if (!cells[k].framing) continue;
    // The cells begin on a byte edge, so k % 8 completes the bit number. Nine bits past the
    // stream's start gives index 1, the second framed byte.
    const std::uint64_t bit = 8ull * cells[k].rawOffset + (k % 8);
    const std::uint64_t index = (bit - 8ull * kHiStreamStart) / 9;
    if (index >= bytes.framed.size()) break;
    const std::uint8_t value = bytes.framed[index];
    const char text[3] = {kHex[value >> 4], kHex[value & 15], 0};
    // The value's eight bits can lie in two raw bytes, and doubt or failure in either one colours
    // it.
    const std::uint8_t colour = stateColour(cells[k + 1].rawOffset, cells[k + 8].rawOffset, kByteColour);
    label(cells[k + 1].begin, cells[k + 8].end, text, kByteTop, colour, kMinBytePixels);
  }
}

}  // namespace bitloom
