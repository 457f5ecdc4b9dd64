/*
 * Turns scroll bar, edit field, button, mouse and wheel input into a new focus sample, together
 * with the zoom entry and thumb position where they apply. The functions keep no state: the caller
 * passes the current view in and applies the result, and an empty optional means there is nothing
 * to change. FirstShownSample and SampleAtColumn map the view to samples, FocusKeeping maps back
 * to a focus, and ThumbForFocus derives the thumb. Sums are done in 64 bits or in double and
 * limited before they return to 32 bits.
 */
#include "view/wave_nav.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "view/wave_canvas.h"
#include "view/zoom.h"

namespace bitloom {
namespace {

constexpr double kThumbScale = 32768;

std::uint32_t Saturate(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Compares before subtracting, as an unsigned difference below zero would wrap to a huge sample
// number.
std::uint32_t StepLeft(std::uint32_t focus, std::uint64_t step) {
  return focus > step ? static_cast<std::uint32_t>(focus - step) : 0;
}

std::uint32_t StepRight(std::uint32_t focus, std::uint64_t step, std::uint32_t sampleCount) {
  // With no samples, sampleCount - 1 would wrap and let the focus run free.
  if (sampleCount == 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(focus + step, sampleCount - 1));
}

}  // namespace

int ThumbForFocus(std::uint32_t focus, std::uint32_t sampleCount) {
  if (sampleCount == 0) return 0;
  // With 65536 samples, focus 32768 lies at 16384 on this scale.
  const double pos = kThumbScale / sampleCount * focus;
  // A focus past the last sample (left by a double-click near the end) would
  // put the thumb beyond the bar; the bar holds it at its end.
  return pos >= kScrollRange ? kScrollRange : static_cast<int>(pos);
}

std::uint32_t FocusForThumb(int thumb, std::uint32_t sampleCount) {
  thumb = std::clamp(thumb, 0, kScrollRange);
  // The product can exceed 32 bits, so it is formed in double. The fraction is dropped, so
  // converting a thumb to a focus and back can land lower.
  return static_cast<std::uint32_t>(static_cast<double>(sampleCount) * thumb / kThumbScale);
}

ScrollResult Scroll(const ScrollInput& in) {
  ScrollResult r{in.focusSample, in.thumb, false};
  // The division is whole: 44100 Hz at 10 samples a column gives 44 * 10 = 440 samples, or 44
  // columns. With spp 0 both steps are 0.
  const std::uint64_t line = static_cast<std::uint64_t>(in.sampleRate / 1000) * in.spp;
  const std::uint64_t page = static_cast<std::uint64_t>(kWaveWidth) * in.spp;
  switch (in.code) {
    case ScrollAction::LineLeft: r.focusSample = StepLeft(in.focusSample, line); break;
    case ScrollAction::LineRight: r.focusSample = StepRight(in.focusSample, line, in.sampleCount); break;
    case ScrollAction::PageLeft: r.focusSample = StepLeft(in.focusSample, page); break;
    case ScrollAction::PageRight: r.focusSample = StepRight(in.focusSample, page, in.sampleCount); break;
    case ScrollAction::ThumbTrack:
      r.focusSample = FocusForThumb(in.trackPosition, in.sampleCount);
      // Keeps the dragged position instead of recomputing it. With 1000 samples, thumb 100 gives
      // focus 3, which converts back to 98, so the thumb would slip from under the pointer.
      r.thumb = in.trackPosition;
      r.redraw = true;
      return r;
    case ScrollAction::EndScroll: r.redraw = true; return r;
    case ScrollAction::Other: return r;
  }
  // Line and page steps arrive here with redraw still false; EndScroll is the action that sets it
  // without moving the focus.
  r.thumb = ThumbForFocus(r.focusSample, in.sampleCount);
  return r;
}

std::uint32_t FocusFromEdit(std::string_view text, std::uint32_t sampleCount) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t digitsEnd = i;
  while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
  std::size_t rest = digitsEnd;
  while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
  std::uint32_t n = 0;
  // Accepts one run of digits with blanks around it. " 42 " gives 42, while "-5", "12a" and an
  // empty text leave n at 0, the first sample.
  if (digitsEnd > i && rest == text.size()) {
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + digitsEnd, n);
    (void)ptr;
    // from_chars leaves n untouched on overflow, so without this a too large number would jump to
    // the start instead of the last sample.
    if (ec == std::errc::result_out_of_range) n = std::numeric_limits<std::uint32_t>::max();
  }
  if (sampleCount == 0) return 0;
  return n < sampleCount ? n : sampleCount - 1;
}

std::optional<std::uint32_t> JumpFocus(JumpButton button, bool loaded, const TapeFile* file) {
  if (!loaded || !file) return std::nullopt;
  switch (button) {
    case JumpButton::HeaderStart: return file->headerPos;
    case JumpButton::DataStart:
      // Position 0 counts as "not set" here and for problemPos, whereas headerPos and endPos are
      // returned even when 0.
      if (file->dataPos != 0) return file->dataPos;
      return std::nullopt;
    case JumpButton::ProblemArea:
      // A rescued file's problem area is its first uncertain byte.
      if (!file->uncertain.empty()) return file->uncertain.front().pos;
      if (file->problemPos != 0) return file->problemPos;
      return std::nullopt;
    case JumpButton::DataEnd: return file->endPos;
  }
  return std::nullopt;
}

std::uint32_t FocusForSelectedFile(const TapeFile& file) {
  return file.dataPos != 0 ? file.dataPos : file.headerPos;
}

bool OnStrip(int x, int y) { return x >= 0 && x < kWaveWidth && y >= 0 && y < kWaveHeight; }

std::optional<ZoomClickResult> ZoomAtColumn(const ZoomClickInput& in) {
  if (!in.loaded || in.column < 0 || in.column >= kWaveWidth) return std::nullopt;
  // The last entry cannot be zoomed further, which also makes zoomIndex + 1 a valid entry below.
  if (in.zoomIndex < 0 || in.zoomIndex >= in.zoomEntryCount - 1) return std::nullopt;
  ZoomClickResult r;
  if (in.zoomIndex == 0) {
    // Entry 0 spreads the whole recording over the strip: with 900000 samples, column 225 is
    // sample 450000.
    r.focusSample = static_cast<std::uint32_t>(static_cast<double>(in.sampleCount) * in.column / kWaveWidth);
  } else {
    const std::uint64_t spp = ZoomSpp(in.zoomIndex, in.zoomEntryCount);
    const std::uint64_t half = spp * (kWaveWidth / 2);
    const std::uint64_t first = in.focusSample < half ? 0 : in.focusSample - half;
    // At 10 samples a column and focus 10000, the view starts at 7750, so column 300 gives 10750.
    // The result may lie past the last sample; ThumbForFocus copes with that.
    r.focusSample = Saturate(static_cast<std::uint64_t>(in.column) * spp + first);
  }
  r.zoomIndex = in.zoomIndex + 1;
  r.thumb = ThumbForFocus(r.focusSample, in.sampleCount);
  return r;
}

std::optional<ZoomClickResult> JumpToLine(const LineJumpInput& in) {
  if (!in.loaded || !in.rawOffset || *in.rawOffset >= in.bytePositions.size()) return std::nullopt;
  ZoomClickResult r;
  // A byte position past the recording is held at the last sample, or at 0 if there are none.
  r.focusSample = std::min(in.bytePositions[*in.rawOffset], in.sampleCount > 0 ? in.sampleCount - 1 : 0);
  r.zoomIndex = in.zoomIndex;
  // A zoom other than "All" is kept. From "All", the entry with kLineJumpSpp is chosen, or the
  // last entry if none has it.
  if (in.zoomIndex <= 0 && in.zoomEntryCount > 1) {
    r.zoomIndex = in.zoomEntryCount - 1;
    for (int i = 1; i < in.zoomEntryCount; ++i) {
      if (ZoomSpp(i, in.zoomEntryCount) == kLineJumpSpp) r.zoomIndex = i;
    }
  }
  r.thumb = ThumbForFocus(r.focusSample, in.sampleCount);
  return r;
}

std::uint64_t FirstShownSample(std::uint32_t focus, std::uint32_t sampleCount, std::uint32_t spp) {
  if (spp == 0) return 0;
  const std::uint64_t half = static_cast<std::uint64_t>(kWaveWidth / 2) * spp;
  const std::uint64_t screen = static_cast<std::uint64_t>(kWaveWidth) * spp;
  std::uint64_t first = focus < half ? 0 : focus - half;
  // Stops the view at the recording's end: with 10000 samples, 10 a column and focus 9000, the
  // start drops from 6750 to 5500. The first test keeps the subtraction from wrapping when the
  // recording is shorter than the strip.
  if (sampleCount >= screen && first > sampleCount - screen) first = sampleCount - screen;
  return first;
}

// The column must not be negative, as the cast would wrap; WheelZoom and ClickFocus check it
// first. The result can lie past the last sample.
std::uint32_t SampleAtColumn(const StripPointer& at, int column) {
  const std::uint32_t spp = ZoomSpp(at.zoomIndex, at.zoomEntryCount);
  if (spp == 0) return static_cast<std::uint32_t>(static_cast<double>(at.sampleCount) * column / kWaveWidth);
  return Saturate(FirstShownSample(at.focusSample, at.sampleCount, spp) +
                  static_cast<std::uint64_t>(column) * spp);
}

namespace {

// The focus that puts `sample` in `column` at this many samples a column.
std::uint32_t FocusKeeping(std::uint64_t sample, int column, std::uint32_t spp, std::uint32_t sampleCount) {
  const std::uint64_t left = static_cast<std::uint64_t>(column) * spp;
  const std::uint64_t first = sample < left ? 0 : sample - left;
  // Undoes the centring in FirstShownSample. For sample 10000 in column 300 at 10 samples a
  // column, the view must start at 7000, so the focus is 9250. Near either end of the recording
  // the limits win and the sample may shift.
  const std::uint64_t focus = first + static_cast<std::uint64_t>(kWaveWidth / 2) * spp;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(focus, sampleCount ? sampleCount - 1 : 0));
}

ZoomClickResult Result(std::uint32_t focus, int zoomIndex, std::uint32_t sampleCount) {
  return {focus, zoomIndex, ThumbForFocus(focus, sampleCount)};
}

}  // namespace

std::optional<ZoomClickResult> WheelZoom(const StripPointer& at, int column, int notches) {
  if (!at.loaded || at.sampleCount == 0 || notches == 0 || column < 0 || column >= kWaveWidth)
    return std::nullopt;
  // Needs at least one zoom entry, or the bounds of the clamp would cross. Extra notches stop at
  // the first or last entry, and no change there returns nothing.
  const int index = std::clamp(at.zoomIndex + notches, 0, at.zoomEntryCount - 1);
  if (index == at.zoomIndex) return std::nullopt;
  const std::uint32_t spp = ZoomSpp(index, at.zoomEntryCount);
  // "All" shows everything: the focus stays where it was.
  if (spp == 0) return Result(at.focusSample, index, at.sampleCount);
  // The sample under the pointer is read at the old zoom, then placed in the same column at the
  // new one.
  return Result(FocusKeeping(SampleAtColumn(at, column), column, spp, at.sampleCount), index, at.sampleCount);
}

std::optional<ZoomClickResult> PanStrip(const StripPointer& at, int columns) {
  const std::uint32_t spp = ZoomSpp(at.zoomIndex, at.zoomEntryCount);
  if (!at.loaded || at.sampleCount == 0 || spp == 0 || columns == 0) return std::nullopt;
  // Pans from the shown start, not from the focus, which may lie closer to the end than the view
  // can follow. With 10000 samples, 10 a column and focus 9000, the view starts at 5500; panning
  // by -10 gives 5400 and focus 7650, so the first step already shows. Signed, since columns may
  // be negative.
  const auto first = static_cast<std::int64_t>(FirstShownSample(at.focusSample, at.sampleCount, spp));
  const std::int64_t screen = static_cast<std::int64_t>(kWaveWidth) * spp;
  const std::int64_t lastFirst =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(at.sampleCount) - screen);
  const std::int64_t moved =
      std::clamp<std::int64_t>(first + static_cast<std::int64_t>(columns) * spp, 0, lastFirst);
  if (moved == first) return std::nullopt;
  const std::uint32_t focus = FocusKeeping(static_cast<std::uint64_t>(moved), 0, spp, at.sampleCount);
  return Result(focus, at.zoomIndex, at.sampleCount);
}

std::optional<ZoomClickResult> ClickFocus(const StripPointer& at, int column) {
  if (!at.loaded || at.sampleCount == 0 || column < 0 || column >= kWaveWidth) return std::nullopt;
  // Columns to the right of a short recording would give samples it does not have.
  const std::uint32_t focus = std::min(SampleAtColumn(at, column), at.sampleCount - 1);
  return Result(focus, at.zoomIndex, at.sampleCount);
}

std::optional<std::size_t> FileAtSample(const TapeFileList& files, std::uint32_t sample) {
  std::size_t i = 0;
  for (const TapeFile* f = files.head(); f; f = f->next.get(), ++i) {
    // Both ends belong to the file, so where two files share a sample the earlier one in the list
    // wins.
    if (f->headerPos <= sample && sample <= f->endPos) return i;
  }
  return std::nullopt;
}

std::optional<int> StepSelection(int index, int count, int delta) {
  // A delta other than 1 steps back by one, whatever its size. From index -1, a forward step
  // selects entry 0 if the list has one.
  if (delta == 1) {
    if (index < count - 1) return index + 1;
  } else if (index >= 1) {
    return index - 1;
  }
  return std::nullopt;
}

}  // namespace bitloom
