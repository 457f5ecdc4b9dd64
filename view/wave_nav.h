#pragma once
// Moving about the strip: the scroll bar, the focus box, the jump buttons, the
// double-click zoom and the two up-downs, as arithmetic on the view's state.
// The window applies the results to its controls and redraws.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decode/tape_file.h"

namespace bitloom {

inline constexpr int kScrollRange = 32767;  // the scroll bar runs 0..32767

// The thumb stands for the focus: trunc(32768 / sampleCount * focus), kept
// within the bar's range. 0 for an empty recording.
int ThumbForFocus(std::uint32_t focus, std::uint32_t sampleCount);
// And back: trunc(sampleCount * thumb / 32768).
std::uint32_t FocusForThumb(int thumb, std::uint32_t sampleCount);

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, ThumbTrack, EndScroll, Other };

struct ScrollResult {
  std::uint32_t focusSample = 0;
  int thumb = 0;        // where the thumb is to be put
  bool redraw = false;  // RenderWave now; line and page steps wait for EndScroll
};

struct ScrollInput {
  ScrollAction code = ScrollAction::Other;
  int trackPosition = 0;  // for ThumbTrack: where the thumb was dragged
  int thumb = 0;          // the thumb's current position
  std::uint32_t focusSample = 0;
  std::uint32_t sampleCount = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t spp = 0;  // samples per pixel of the zoom selected (0 for "All")
};

// A line moves by one millisecond of columns, (sampleRate / 1000) x spp
// samples; a page by one screen, 450 x spp; both stop at the recording's ends.
ScrollResult Scroll(const ScrollInput& in);

// The focus box's text after an edit: an unsigned number (text that is not
// one reads as 0, a number too large for 32 bits as the largest), held below
// sampleCount.
std::uint32_t FocusFromEdit(std::string_view text, std::uint32_t sampleCount);

enum class JumpButton { HeaderStart, DataStart, ProblemArea, DataEnd };  // "[", "X", "!?", "]"

// The new focus for a jump button, or nothing when the button does nothing
// (no recording, no file, or no data / problem position to go to).
std::optional<std::uint32_t> JumpFocus(JumpButton button, bool loaded, const TapeFile* file);

// Where selecting a file puts the focus: its data start, else its header.
std::uint32_t FocusForSelectedFile(const TapeFile& file);

// Whether a point, in pixels from the strip's top-left corner, lies on it.
bool OnStrip(int x, int y);

struct ZoomClickInput {
  int column = 0;  // 0..449
  bool loaded = false;
  std::uint32_t focusSample = 0;
  std::uint32_t sampleCount = 0;
  int zoomIndex = 0;
  int zoomEntryCount = 2;
};

struct ZoomClickResult {
  std::uint32_t focusSample = 0;
  int zoomIndex = 0;  // select this entry, then enable the scroll bar and redraw
  int thumb = 0;
};

// A double-click zooms one step in around the clicked column. Nothing happens
// when no recording is loaded or "1:1" (the last entry) is already selected.
// Near the end of the recording, where the strip is held back, the new focus
// is not quite the sample under the pointer and can lie past the last sample.
std::optional<ZoomClickResult> ZoomAtColumn(const ZoomClickInput& in);

struct LineJumpInput {
  bool loaded = false;
  std::optional<std::uint32_t> rawOffset;        // the raw byte the line describes, if any
  std::span<const std::uint32_t> bytePositions;  // where each raw byte starts on the tape
  std::uint32_t sampleCount = 0;
  int zoomIndex = 0;
  int zoomEntryCount = 1;
};

// The zoom a jump to a list line shows it in from "All": close enough that
// single bytes can be told apart.
inline constexpr std::uint32_t kLineJumpSpp = 10;

// A double-click on a content-list line moves the focus to where the line's
// first byte starts on the tape. From "All" it also zooms in to 10:1 (or the
// finest entry a short recording offers); any other zoom is kept. Nothing
// happens for a line that describes no byte, or one not decoded from the tape.
std::optional<ZoomClickResult> JumpToLine(const LineJumpInput& in);

// Working the strip with the mouse. The strip's view: which zoom entry, and
// the focus it is centred on.
struct StripPointer {
  bool loaded = false;
  std::uint32_t focusSample = 0;
  std::uint32_t sampleCount = 0;
  int zoomIndex = 0;
  int zoomEntryCount = 1;
};

// The sample in column 0, as the strip draws it: the focus in the middle
// column where it can be, the strip held back at the recording's ends.
std::uint64_t FirstShownSample(std::uint32_t focus, std::uint32_t sampleCount, std::uint32_t spp);
// The first sample a column shows ("All": trunc(sampleCount x column / 450)).
std::uint32_t SampleAtColumn(const StripPointer& at, int column);

// The wheel: each notch away from the user zooms one entry in (finer),
// towards the user one out, so that the sample under the pointer stays
// under it. Nothing at the list's ends or with no recording.
std::optional<ZoomClickResult> WheelZoom(const StripPointer& at, int column, int notches);

// Shift+wheel and dragging: the strip moves by `columns` columns (positive:
// later samples come into view), within the recording. Nothing in "All".
std::optional<ZoomClickResult> PanStrip(const StripPointer& at, int columns);

// A click: the focus moves to the sample under the pointer.
std::optional<ZoomClickResult> ClickFocus(const StripPointer& at, int column);

// The file a sample lies in (header start to end), by its index; the first of
// two that hold it.
std::optional<std::size_t> FileAtSample(const TapeFileList& files, std::uint32_t sample);

// An up-down's step through a selector of `count` entries at `index`: +1 goes
// to the next entry, any other delta to the previous one, neither past the
// ends. Nothing when the selection does not move.
std::optional<int> StepSelection(int index, int count, int delta);

}  // namespace bitloom
