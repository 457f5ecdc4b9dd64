#include "view/wave_render.h"

#include <algorithm>
#include <cmath>

#include "view/zoom.h"

namespace bitloom {
namespace {

// Rows of the marks under uncertain bytes, just above the focus marker's foot.
constexpr std::uint16_t kUncertainRowLow = 4;
constexpr std::uint16_t kUncertainRowHigh = 6;

constexpr int kMiddleColumn = kWaveWidth / 2;  // where the focus sits when it can
constexpr std::uint16_t kTickRow = 41;         // just above the zero line of the fixed scales
constexpr double kMinTickSpacing = 5;          // pixels per millisecond below which ticks would smear
constexpr std::uint8_t kWaveSelected = 12;     // blue: behind the bytes of the chosen list line
constexpr std::uint8_t kWaveFailed = 9;        // red: under bytes of blocks whose checks fail

// Keeps the trace connected: a column that would leave a gap to the previous
// one is stretched towards it.
struct TraceJoin {
  int prevHiPlus1 = kWaveHeight - 1;
  int prevLoMinus1 = 0;

  void Step(int& rowLo, int& rowHi) {
    if (rowLo > prevHiPlus1) {
      rowLo = prevHiPlus1;
    } else if (rowHi < prevLoMinus1) {
      rowHi = prevLoMinus1;
    }
    prevHiPlus1 = rowHi + 1;
    prevLoMinus1 = rowLo - 1;
  }
};

// A row as the primitives take it: an unsigned 16-bit value.
std::uint16_t AsPlotCoord(int v) { return static_cast<std::uint16_t>(v); }

}  // namespace

WaveScale VerticalScale(const Recording& rec, bool levels, bool filter) {
  const int vMin = filter ? rec.deltaMin : rec.sampleMin;
  const int vMax = filter ? rec.deltaMax : rec.sampleMax;
  if (levels) {
    // The 80 rows span -M to M, M chosen so the largest value lands in row 79.
    const int m = std::max(vMax + 1, -vMin);
    return WaveScale{2 * m * 0.0125, static_cast<double>(-m)};
  }
  if (!filter) {
    return rec.sixteenBit ? WaveScale{819.2, -32768} : WaveScale{3.2, -128};
  }
  if (rec.sixteenBit && (rec.deltaMax > 255 || rec.deltaMin < -256)) return WaveScale{819.2, -32768};
  if (rec.deltaMax > 127 || rec.deltaMin < -128) return WaveScale{6.4, -256};
  return WaveScale{3.2, -128};
}

std::vector<HighlightSpan> UncertainSpans(const TapeFile& file, std::uint32_t sampleRate) {
  // A byte lasts eight bit cells (high speed: about nine average cycles).
  const std::uint32_t byteLength = file.speed == TapeSpeed::L1   ? 8 * sampleRate / 263
                                   : file.speed == TapeSpeed::L2 ? 8 * sampleRate / 500
                                                                 : 9 * sampleRate / 1800;
  std::vector<HighlightSpan> spans;
  for (const UncertainByte& u : file.uncertain) {
    const std::uint32_t last = u.pos + std::max<std::uint32_t>(1, byteLength) - 1;
    if (!spans.empty() && u.pos <= spans.back().last + 1) {
      spans.back().last = std::max(spans.back().last, last);
    } else {
      spans.push_back({u.pos, last});
    }
  }
  return spans;
}

WaveImage RenderWave(const WaveRenderInput& state) {
  WaveImage out;
  if (!state.recording) return out;
  const Recording& rec = *state.recording;
  out.drawn = true;
  out.rewriteFocusBox = state.focusBoxValue != state.focusSample;

  WaveCanvas& canvas = out.canvas;
  canvas.Fill(kWaveBackground);

  const std::uint64_t count = rec.sampleCount;
  const std::uint64_t focus = state.focusSample;
  const std::uint32_t spp = ZoomSpp(state.zoomIndex, state.zoomEntryCount);
  const bool all = spp == 0;
  // "All": a column covers 1/450 of the recording, not a whole number of samples.
  const double k = static_cast<double>(count) * 0.0022222222222222222;
  std::uint64_t first = 0;
  if (!all) {
    const std::uint64_t half = static_cast<std::uint64_t>(kMiddleColumn) * spp;
    const std::uint64_t screen = static_cast<std::uint64_t>(kWaveWidth) * spp;
    first = focus < half ? 0 : focus - half;
    // Hold the strip back so it does not run past the last sample.
    if (count >= screen && first > count - screen) first = count - screen;
  }
  out.first = static_cast<std::uint32_t>(first);

  const WaveScale scale = VerticalScale(rec, state.levels, state.filter);
  const bool values = rec.loaded();
  const std::uint8_t dim = state.filter ? kWaveDeltaDim : kWaveRawDim;
  const std::uint8_t bright = state.filter ? kWaveDeltaBright : kWaveRawBright;

  TraceJoin join;
  for (int x = 0; x < kWaveWidth; ++x) {
    std::uint64_t begin, end;
    if (all) {
      begin = static_cast<std::uint64_t>(x * k);
      end = static_cast<std::uint64_t>((x + 1) * k);
    } else {
      begin = first + static_cast<std::uint64_t>(x) * spp;
      end = begin + spp;
    }
    end = std::min(end, count);
    if (begin >= end || !values) continue;

    auto overlaps = [begin, end](const HighlightSpan& span) {
      return begin <= span.last && end - 1 >= span.first;
    };
    if (state.selected && overlaps(*state.selected)) {
      PlotColumn(canvas, AsPlotCoord(x), 0, kWaveHeight - 1, kWaveSelected, out.messages);
    }
    std::int16_t lo, hi;
    rec.RangeExtremes(static_cast<std::size_t>(begin), static_cast<std::size_t>(end), state.filter, lo, hi);
    const bool inFile =
        state.highlight && begin <= state.highlight->last && end - 1 >= state.highlight->first;
    int rowLo = scale.Row(lo);
    int rowHi = scale.Row(hi);
    join.Step(rowLo, rowHi);
    PlotColumn(canvas, AsPlotCoord(x), AsPlotCoord(rowLo), AsPlotCoord(rowHi), inFile ? bright : dim,
               out.messages);
    // A failed block outranks the doubt about single bytes in it.
    std::uint8_t mark = 0;
    for (const HighlightSpan& u : state.uncertain) {
      if (overlaps(u)) {
        mark = kWaveUncertain;
        break;
      }
    }
    for (const HighlightSpan& f : state.failed) {
      if (overlaps(f)) {
        mark = kWaveFailed;
        break;
      }
    }
    if (mark) PlotColumn(canvas, AsPlotCoord(x), kUncertainRowLow, kUncertainRowHigh, mark, out.messages);
  }

  const int zeroRow = static_cast<int>(-scale.bottom / scale.scale);
  if (zeroRow >= 0 && zeroRow < kWaveHeight) {
    for (int x = 0; x < kWaveWidth; ++x) canvas.Set(x, zeroRow, kWaveZeroLine);
  }

  // Pixels per millisecond. An empty recording has no time axis to mark.
  const double perPixel = all ? k : static_cast<double>(spp);
  if (perPixel > 0) {
    const double d = rec.sampleRate * 0.001 / perPixel;
    if (d > kMinTickSpacing) {
      for (double p = std::fmod(static_cast<double>(first), d); p < kWaveWidth; p += d) {
        PlotPixel(canvas, AsPlotCoord(static_cast<int>(p)), kTickRow, kWaveZeroLine, out.messages);
      }
    }
  }

  const StripView view{static_cast<double>(first), perPixel};
  if (state.ruler && perPixel > 0) DrawRuler(canvas, RulerTicks(view, rec.sampleRate));
  if (state.bytes && !all) DrawStripBytes(canvas, *state.bytes, view);

  if (focus > 0) {
    std::optional<int> column;
    if (!all) {
      if (first <= focus && focus < first + static_cast<std::uint64_t>(kWaveWidth) * spp) {
        column = static_cast<int>((focus - first) / spp);
      }
    } else if (k > 0) {
      // A focus on or past the last sample (the end of a file that runs to the
      // end of the recording) would fall just right of the strip; mark it in
      // the last column.
      const double c = static_cast<double>(focus) / k;
      column = c >= kWaveWidth - 1 ? kWaveWidth - 1 : static_cast<int>(c);
    }
    if (column) {
      const auto cx = AsPlotCoord(*column);
      PlotColumn(canvas, cx, 0, 3, kWaveMarker, out.messages);
      PlotColumn(canvas, cx, 77, 79, kWaveMarker, out.messages);
    }
  }
  return out;
}

}  // namespace bitloom
