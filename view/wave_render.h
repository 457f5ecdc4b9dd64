#pragma once
// Draws the loaded recording into the strip's canvas: raw samples or their
// frame-to-frame differences, the selected file's span brighter, the zero
// line, millisecond ticks and the focus marker. The window gathers the state
// from its controls, calls RenderWave and puts the results back.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/user_message.h"
#include "decode/tape_file.h"
#include "view/strip_marks.h"
#include "view/wave_canvas.h"
#include "wav/recording.h"

namespace bitloom {

// Samples [first, last] of the selected file (header start to end), both inclusive.
struct HighlightSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

struct WaveRenderInput {
  const Recording* recording = nullptr;  // null: nothing loaded, nothing is drawn
  std::optional<HighlightSpan> highlight;
  // Spans of uncertain bytes, marked along the bottom of the strip.
  std::vector<HighlightSpan> uncertain;
  // Spans of bytes in blocks whose checks fail, marked red along the bottom.
  std::vector<HighlightSpan> failed;
  // The bytes of the list line the user chose, on a lighter background.
  std::optional<HighlightSpan> selected;
  // A time ruler along the top.
  bool ruler = false;
  // The selected file's bytes, drawn over their cells where they fit.
  const StripBytes* bytes = nullptr;
  std::uint32_t focusSample = 0;
  std::uint32_t focusBoxValue = 0;  // the number the focus box shows now
  int zoomIndex = 0;                // selection of the zoom list; 0 is "All"
  int zoomEntryCount = 2;
  bool levels = false;  // scale to the recording's own extremes
  bool filter = false;  // draw the differences instead of the samples
};

struct WaveImage {
  bool drawn = false;  // false when nothing is loaded: the canvas was not touched
  WaveCanvas canvas;
  std::uint32_t first = 0;            // the sample in column 0 (0 for "All")
  std::vector<UserMessage> messages;  // "Bad plot" reports, in the order they arose
  bool rewriteFocusBox = false;       // the focus box must be set to focusSample
};

// Row of value v: trunc((v - bottom) / scale).
struct WaveScale {
  double scale = 1;
  double bottom = 0;
  int Row(int v) const { return static_cast<int>((v - bottom) / scale); }
};

// The stretches of recording that hold a rescued file's uncertain bytes,
// neighbouring bytes joined, in order.
std::vector<HighlightSpan> UncertainSpans(const TapeFile& file, std::uint32_t sampleRate);

WaveScale VerticalScale(const Recording& rec, bool levels, bool filter);

WaveImage RenderWave(const WaveRenderInput& state);

}  // namespace bitloom
