// The main window's strip: redrawing it from the window's state, and the
// handlers that move the focus or change the zoom.

#include <algorithm>
#include <cstdlib>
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

// The samples raw bytes [first, last] take on the tape.
std::optional<HighlightSpan> SampleSpanOf(const TapeFile& f, RawSpan bytes) {
  // bytePositions holds the sample at which each raw byte starts. A span that starts past the last
  // known byte, or runs backwards, has no place on the strip.
  const std::size_t n = f.bytePositions.size();
  if (bytes.first >= n || bytes.last < bytes.first) return std::nullopt;
  const std::uint32_t first = f.bytePositions[bytes.first];
  // The span stops one sample short of the next byte, or of endPos after the last one. With
  // positions 100, 180, 260 and endPos 340, bytes 0 to 1 give samples 100 to 259, and bytes 1 to 2
  // give 180 to 339.
  std::uint32_t last = bytes.last + 1 < n ? f.bytePositions[bytes.last + 1] : f.endPos;
  if (last > first) --last;
  // Should the end position lie before the start, the span shrinks to the one sample at first
  // instead of running backwards.
  return HighlightSpan{first, std::max(first, last)};
}

// The focus box's tip tells where the focus lies in time as well.
std::string FocusToolTip(std::uint32_t focus, std::uint32_t sampleRate) {
  std::string tip;
  for (const res::ToolTipEntry& entry : res::TapeDialogToolTips()) {
    if (entry.control == ids::kFocusEdit) tip = entry.text;
  }
  return tip + "\nat " + SampleTime(focus, sampleRate);
}

// Keeps the toolkit's codes out of the navigation code; a code without a counterpart there becomes
// Other.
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

// Gathers the window's state into one input, lets the free function draw it, then brings the focus
// box, thumb and tip into line and hands the new bitmap to the control. Handlers therefore set the
// focus and zoom first and call this last.
void CTapeDlg::RenderWave() {
  if (rec_.wavPath.empty()) return;
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ui::Edit focusBox = GetEdit(ids::kFocusEdit);

  WaveRenderInput state;
  state.recording = &rec_.recording;
  // Declared outside the block below because state keeps only a pointer to it, which must still
  // hold when the drawing function runs.
  StripBytes bytes;
  if (const TapeFile* f = fileList_.currentFile) {
    state.highlight = HighlightSpan{f->headerPos, f->endPos};
    state.uncertain = UncertainSpans(*f, rec_.recording.sampleRate);
    for (const RawSpan& fault : listView_.faults) {
      if (const auto span = SampleSpanOf(*f, fault)) state.failed.push_back(*span);
    }
    // The list's selection is read afresh at each redraw, so whoever changes it must do so before
    // calling here.
    if (const std::optional<RawSpan> chosen = SelectedLineBytes()) state.selected = SampleSpanOf(*f, *chosen);
    bytes.speed = f->speed;
    bytes.raw = {f->raw.data(), f->raw.size()};
    bytes.framed = {f->framed.data(), f->framed.size()};
    bytes.bytePositions = {f->bytePositions.data(), f->bytePositions.size()};
    bytes.endPos = f->endPos;
    for (const UncertainByte& u : f->uncertain) bytes.uncertain.push_back(u.offset);
    bytes.failed = listView_.faults;
    state.bytes = &bytes;
  }
  state.ruler = true;
  state.focusSample = wave_.focusSample;
  state.focusBoxValue = focusBox.Unsigned();
  state.zoomIndex = zoom.Selection();
  state.zoomEntryCount = zoom.Count();
  state.levels = GetCheckBox(ids::kLevels).IsChecked();
  state.filter = GetCheckBox(ids::kFilter).IsChecked();

  // The qualifier is needed: inside this method the plain name finds the member, which takes no
  // arguments.
  const WaveImage image = bitloom::RenderWave(state);
  // The toolkit raises no edit notification for this, so OnFocusEdit does not run again.
  if (image.rewriteFocusBox) focusBox.SetUnsigned(wave_.focusSample);
  // The thumb and the box's tip follow every move of the focus.
  if (!wave_.thumbDragged)
    GetScrollBar(ids::kWaveScroll).SetPos(ThumbForFocus(wave_.focusSample, rec_.recording.sampleCount));
  ui::AddToolTip(focusBox, FocusToolTip(wave_.focusSample, rec_.recording.sampleRate));
  for (const UserMessage& m : image.messages) ui::ShowMessage(m, this);

  // Cleared first, so that waveBitmap() is empty, rather than out of date, if the canvas cannot
  // take the new pixels and the method returns below.
  wave_.waveBitmap.reset();
  const std::optional<ui::DibView> dib = ui::ParseDib4({wave_.canvasDib.data(), wave_.canvasDib.size()});
  if (!dib || dib->bits.size() < image.canvas.bits().size()) return;
  // The parsed view points into canvasDib but is read-only; its distance from the start gives the
  // place to write, behind the header and palette.
  const std::size_t offset = static_cast<std::size_t>(dib->bits.data() - wave_.canvasDib.data());
  std::memcpy(wave_.canvasDib.data() + offset, image.canvas.bits().data(), image.canvas.bits().size());
  wave_.waveBitmap.emplace(wave_.canvasDib.begin(), wave_.canvasDib.end());
  GetStaticBitmap(ids::kWaveStrip).SetImage(*wave_.waveBitmap);
}

void CTapeDlg::ApplyStripView(std::uint32_t focus, int zoomIndex) {
  wave_.focusSample = focus;
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  if (zoomIndex != zoom.Selection()) zoom.Select(zoomIndex);
  // Entry 0 of the zoom list leaves nothing to scroll. The selection is read back from the box,
  // after any change made above.
  GetScrollBar(ids::kWaveScroll).Enable(zoom.Selection() > 0);
  RenderWave();
}

std::optional<int> CTapeDlg::StripColumnAt(ui::Point client) {
  const ui::Point pixel = GetStaticBitmap(ids::kWaveStrip).ImagePixelAt(client);
  if (!OnStrip(pixel.x, pixel.y)) return std::nullopt;
  return pixel.x;
}

StripPointer CTapeDlg::Pointer() {
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  StripPointer at;
  at.loaded = !rec_.wavPath.empty();
  at.focusSample = wave_.focusSample;
  at.sampleCount = rec_.recording.sampleCount;
  at.zoomIndex = zoom.Selection();
  at.zoomEntryCount = zoom.Count();
  return at;
}

void CTapeDlg::OnMouseWheel(ui::Point client, int notches, bool shift) {
  const std::optional<int> column = StripColumnAt(client);
  if (!column) return;
  // Once the view has moved, the focus kept from an earlier click no longer fits, and a later
  // double click must not go back to it.
  wave_.beforeClick.reset();
  // A tenth of the strip a notch; turning the wheel away moves on in time.
  constexpr int kPanColumnsPerNotch = kWaveWidth / 10;
  const std::optional<ZoomClickResult> r =
      shift ? PanStrip(Pointer(), notches * -kPanColumnsPerNotch) : WheelZoom(Pointer(), *column, notches);
  if (r) ApplyStripView(r->focusSample, r->zoomIndex);
}

void CTapeDlg::OnLeftDrag(ui::Point from, ui::Point to) {
  const ui::StaticBitmap strip = GetStaticBitmap(ids::kWaveStrip);
  const ui::Point a = strip.ImagePixelAt(from), b = strip.ImagePixelAt(to);
  // Only the start of the drag has to lie on the strip; the pointer may leave it on the way. A
  // drag from column 30 to column 20 pans by +10 columns.
  if (!OnStrip(a.x, a.y)) return;
  wave_.beforeClick.reset();
  // The recording follows the pointer.
  if (const std::optional<ZoomClickResult> r = PanStrip(Pointer(), a.x - b.x))
    ApplyStripView(r->focusSample, r->zoomIndex);
}

void CTapeDlg::OnLeftClick(ui::Point client) {
  const std::optional<int> column = StripColumnAt(client);
  if (!column) return;
  const std::optional<ZoomClickResult> r = ClickFocus(Pointer(), *column);
  if (!r) return;
  // Must come before SelectFile, which overwrites focusSample with the chosen file's own focus.
  wave_.beforeClick = std::pair{wave_.focusSample, *column};
  // The file under the pointer becomes the one shown, the focus staying where
  // the user clicked.
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  if (const std::optional<std::size_t> file = FileAtSample(fileList_.files, r->focusSample);
      file && static_cast<int>(*file) != selector.Selection()) {
    // Skipped when the file is already shown, because SelectFile rebuilds the tabs and refills the
    // list, losing the user's tab and selected lines.
    selector.Select(static_cast<int>(*file));
    SelectFile();
  }
  // Comes last to put the clicked sample back after SelectFile has moved the focus.
  ApplyStripView(r->focusSample, r->zoomIndex);
}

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
  // Set just for the redraw below, which would otherwise move the thumb to the place computed from
  // the focus while the user still holds it.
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
  // The first click's column may differ by up to two: after a click at column 120, a double click
  // at 122 restores the earlier focus, one at 123 does not.
  const int x = pixel.x;
  const int y = pixel.y;
  if (!OnStrip(x, y)) return;  // elsewhere: not ours, and not passed on
  // The double click's first click moved the focus; it zooms from where the
  // strip was before it.
  if (wave_.beforeClick && std::abs(wave_.beforeClick->second - x) <= 2)
    wave_.focusSample = wave_.beforeClick->first;
  wave_.beforeClick.reset();

  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ZoomClickInput in;
  in.column = x;
  in.loaded = !rec_.wavPath.empty();
  in.focusSample = wave_.focusSample;
  in.sampleCount = rec_.recording.sampleCount;
  in.zoomIndex = zoom.Selection();
  in.zoomEntryCount = zoom.Count();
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
  if (!f || line < 0) return;
  // The line's bytes are highlighted on the strip it moves to.
  ui::ListBox list = GetListBox(ids::kContentList);
  // Done before the redraw, which takes the highlight from the selected lines.
  for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, i == line);
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  LineJumpInput in;
  in.loaded = !rec_.wavPath.empty();
  // The line leads to a raw byte, and bytePositions leads from that byte to its sample on the
  // tape.
  in.rawOffset = listView_.lineOffsets.Of(static_cast<std::size_t>(line));
  in.bytePositions = {f->bytePositions.data(), f->bytePositions.size()};
  in.sampleCount = rec_.recording.sampleCount;
  in.zoomIndex = zoom.Selection();
  in.zoomEntryCount = zoom.Count();
  const std::optional<ZoomClickResult> r = JumpToLine(in);
  if (!r) return;
  wave_.focusSample = r->focusSample;
  if (r->zoomIndex != zoom.Selection()) zoom.Select(r->zoomIndex);
  GetScrollBar(ids::kWaveScroll).Enable(zoom.Selection() > 0);
  RenderWave();
}

int CTapeDlg::OnFileSpin(int delta) {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  if (const std::optional<int> next = StepSelection(selector.Selection(), selector.Count(), delta)) {
    // The handler is called directly after the selection is set; at either end of the list
    // StepSelection may give no value, and then nothing is reloaded.
    selector.Select(*next);
    SelectFile();
  }
  return 0;  // the up-down's own position is not used
}

int CTapeDlg::OnZoomSpin(int delta) {
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  if (const std::optional<int> next = StepSelection(zoom.Selection(), zoom.Count(), delta)) {
    zoom.Select(*next);
    // Unlike a step to another file, this keeps the focus and changes only the scale and whether
    // the bar is enabled.
    OnZoomChange();
  }
  return 0;
}

}  // namespace bitloom
