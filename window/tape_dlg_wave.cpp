// The main window's strip: redrawing it from the window's state, and the
// handlers that move the focus or change the zoom.

#include <algorithm>
#include <cstring>

#include "res/resources.h"
#include "ui/services.h"
#include "view/wave_nav.h"
#include "view/wave_render.h"
#include "view/zoom.h"
#include "window/tape_dlg.h"

namespace bitloom {

namespace ids = res::tape;

namespace {

// The focus box's tip tells where the focus lies in time as well.
std::string FocusToolTip(std::uint32_t focus, std::uint32_t sampleRate) {
  // Stays empty if the table has no entry for the focus box, and the tip is then just the line
  // break and the time. If several entries match, the last one wins.
  std::string tip;
  for (const res::ToolTipEntry& entry : res::TapeDialogToolTips()) {
    if (entry.control == ids::kFocusEdit) tip = entry.text;
  }
  return tip + "\nat " + SampleTime(focus, sampleRate);
}

// Codes without a case of their own reach Scroll as Other instead of being dropped here, so Scroll
// alone decides whether they redraw.
ScrollAction NavScrollAction(ui::ScrollCode code) {
  switch (code) {
    case ui::ScrollCode::LineLeft: return ScrollAction::LineLeft;
    case ui::ScrollCode::LineRight: return ScrollAction::LineRight;
    case ui::ScrollCode::PageLeft: return ScrollAction::PageLeft;
    case ui::ScrollCode::PageRight: return ScrollAction::PageRight;
    case ui::ScrollCode::ThumbTrack: return ScrollAction::ThumbTrack;
    case ui::ScrollCode::EndScroll: return ScrollAction::EndScroll;
    default: return ScrollAction::Other;
  }
}

}  // namespace

// Draws from the window's current state and takes no arguments, so a handler must store the new
// focus or select the new zoom entry before calling it. With no recording loaded it leaves every
// control untouched.
void CTapeDlg::RenderWave() {
  if (rec_.wavPath.empty()) return;
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ui::Edit focusBox = GetEdit(ids::kFocusEdit);

  WaveRenderInput state;
  state.recording = &rec_.recording;
  // With no current file the highlight and the uncertain spans keep their defaults, and the strip
  // is still drawn.
  if (const TapeFile* f = fileList_.currentFile) {
    state.highlight = HighlightSpan{f->headerPos, f->endPos};
    state.uncertain = UncertainSpans(*f, rec_.recording.sampleRate);
  }
  state.focusSample = wave_.focusSample;
  // The box may still hold an older number than focusSample. Both are passed so that the renderer
  // can report through rewriteFocusBox whether the box needs rewriting.
  state.focusBoxValue = focusBox.Unsigned();
  state.zoomIndex = zoom.Selection();
  state.zoomEntryCount = zoom.Count();
  state.levels = GetCheckBox(ids::kLevels).IsChecked();
  state.filter = GetCheckBox(ids::kFilter).IsChecked();

  const WaveImage image = bitloom::RenderWave(state);
  // The toolkit raises no edit notification for this, so OnFocusEdit does not run again.
  if (image.rewriteFocusBox) focusBox.SetUnsigned(wave_.focusSample);
  // The thumb and the box's tip follow every move of the focus.
  if (!wave_.thumbDragged)
    GetScrollBar(ids::kWaveScroll).SetPos(ThumbForFocus(wave_.focusSample, rec_.recording.sampleCount));
  ui::AddToolTip(focusBox, FocusToolTip(wave_.focusSample, rec_.recording.sampleRate));
  for (const UserMessage& m : image.messages) ui::ShowMessage(m, this);

  wave_.waveBitmap.reset();
  const std::optional<ui::DibView> dib = ui::ParseDib4({wave_.canvasDib.data(), wave_.canvasDib.size()});
  // The copy below writes the canvas's full size, so the DIB must offer at least that many pixel
  // bytes. Stopping here leaves waveBitmap empty, though the focus box, thumb, tip and messages
  // have already been dealt with.
  if (!dib || dib->bits.size() < image.canvas.bits().size()) return;
  // dib->bits points into canvasDib itself, so the difference is the length of what precedes the
  // pixels: if they start 104 bytes in, offset is 104 and the header and palette stay as they
  // were.
  const std::size_t offset = static_cast<std::size_t>(dib->bits.data() - wave_.canvasDib.data());
  std::memcpy(wave_.canvasDib.data() + offset, image.canvas.bits().data(), image.canvas.bits().size());
  wave_.waveBitmap.emplace(wave_.canvasDib.begin(), wave_.canvasDib.end());
  GetStaticBitmap(ids::kWaveStrip).SetImage(*wave_.waveBitmap);
}

// Scrolling needs a zoom entry above the first: index 0, or a negative index for no selection,
// disables the bar, and index 1 enables it.
void CTapeDlg::OnZoomChange() {
  GetScrollBar(ids::kWaveScroll).Enable(GetComboBox(ids::kZoom).Selection() > 0);
  RenderWave();
}

void CTapeDlg::OnWaveScroll(ui::ScrollCode code, int thumbPos) {
  ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ScrollInput in;
  in.code = NavScrollAction(code);
  in.trackPosition = thumbPos;
  in.thumb = bar.Pos();
  in.focusSample = wave_.focusSample;
  in.sampleCount = rec_.recording.sampleCount;
  in.sampleRate = rec_.recording.sampleRate;
  in.spp = ZoomSpp(zoom.Selection(), zoom.Count());
  const ScrollResult r = Scroll(in);
  wave_.focusSample = r.focusSample;
  bar.SetPos(r.thumb);
  // Must be set before the redraw: RenderWave would otherwise recompute the thumb from the focus
  // and move it while the user is dragging. It is cleared afterwards so that later redraws place
  // the thumb again.
  wave_.thumbDragged = code == ui::ScrollCode::ThumbTrack;
  if (r.redraw) RenderWave();
  wave_.thumbDragged = false;
  // The toolkit's own handling of the bar has nothing more to do.
}

void CTapeDlg::OnFocusEdit() {
  if (rec_.wavPath.empty()) return;
  wave_.focusSample = FocusFromEdit(GetEdit(ids::kFocusEdit).Text(), rec_.recording.sampleCount);
  RenderWave();
}

void CTapeDlg::OnDoubleClick(ui::Point client) {
  // The strip is shown scaled to its control: count in canvas pixels.
  const ui::Point pixel = GetStaticBitmap(ids::kWaveStrip).ImagePixelAt(client);
  const int x = pixel.x;
  const int y = pixel.y;
  if (!OnStrip(x, y)) return;  // elsewhere: not ours, and not passed on

  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ZoomClickInput in;
  in.column = x;
  in.loaded = !rec_.wavPath.empty();
  in.focusSample = wave_.focusSample;
  in.sampleCount = rec_.recording.sampleCount;
  in.zoomIndex = zoom.Selection();
  in.zoomEntryCount = zoom.Count();
  // Without a result the focus, zoom and bar stay as they are. Either way a click on the strip
  // still goes on to the base class.
  if (const std::optional<ZoomClickResult> r = ZoomAtColumn(in)) {
    wave_.focusSample = r->focusSample;
    zoom.Select(r->zoomIndex);
    ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
    bar.SetPos(r->thumb);
    bar.Enable(true);
    RenderWave();
  }
  ui::Dialog::OnDoubleClick(client);
}

void CTapeDlg::OnContentLineDoubleClick(int line) {
  const TapeFile* f = fileList_.currentFile;
  // A negative line must be turned away before the cast to size_t, which would make -1 a huge
  // index.
  if (!f || line < 0) return;
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  LineJumpInput in;
  in.loaded = !rec_.wavPath.empty();
  // List lines and offsets share one index, because the list's sink records an entry with every
  // line it adds.
  in.rawOffset = listView_.lineOffsets.Of(static_cast<std::size_t>(line));
  in.bytePositions = {f->bytePositions.data(), f->bytePositions.size()};
  in.sampleCount = rec_.recording.sampleCount;
  in.zoomIndex = zoom.Selection();
  in.zoomEntryCount = zoom.Count();
  const std::optional<ZoomClickResult> r = JumpToLine(in);
  if (!r) return;
  wave_.focusSample = r->focusSample;
  if (r->zoomIndex != zoom.Selection()) zoom.Select(r->zoomIndex);
  // Reads the selection again, so the bar follows the zoom that is now in force whether or not the
  // jump changed it.
  GetScrollBar(ids::kWaveScroll).Enable(zoom.Selection() > 0);
  RenderWave();
}

int CTapeDlg::OnFileSpin(int delta) {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  // No value means there is no step to take, and the file is not loaded into the view again.
  if (const std::optional<int> next = StepSelection(selector.Selection(), selector.Count(), delta)) {
    selector.Select(*next);
    SelectFile();
  }
  return 0;  // the up-down's own position is not used
}

int CTapeDlg::OnZoomSpin(int delta) {
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  if (const std::optional<int> next = StepSelection(zoom.Selection(), zoom.Count(), delta)) {
    zoom.Select(*next);
    // Called directly so that the bar's enabled state and the strip both follow the new entry.
    OnZoomChange();
  }
  return 0;
}

}  // namespace bitloom
