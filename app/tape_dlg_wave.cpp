// The main window's strip: redrawing it from the window's state, and the
// handlers that move the focus or change the zoom.

#include <algorithm>
#include <cstring>

#include "app/tape_dlg.h"
#include "res/resources.h"
#include "ui/services.h"
#include "view/wave_nav.h"
#include "view/wave_render.h"
#include "view/zoom.h"

namespace bitloom {

namespace ids = res::tape;

namespace {

// Unqualified ScrollCode is the navigation code's own enum, not the toolkit's. Codes without a
// case here become Other.
ScrollCode NavScrollCode(ui::ScrollCode code) {
  switch (code) {
    case ui::ScrollCode::LineLeft: return ScrollCode::LineLeft;
    case ui::ScrollCode::LineRight: return ScrollCode::LineRight;
    case ui::ScrollCode::PageLeft: return ScrollCode::PageLeft;
    case ui::ScrollCode::PageRight: return ScrollCode::PageRight;
    case ui::ScrollCode::ThumbTrack: return ScrollCode::ThumbTrack;
    case ui::ScrollCode::EndScroll: return ScrollCode::EndScroll;
    default: return ScrollCode::Other;
  }
}

}  // namespace

// Takes a snapshot of the controls and window state, lets the free function of the same name draw
// it, then copies the pixels into canvasDib and hands the strip a separate copy. Handlers must
// therefore store their new focus or zoom before calling it.
void CTapeDlg::RenderWave() {
  if (rec.wavPath.empty()) return;
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ui::Edit focusBox = GetEdit(ids::kFocusEdit);

  // The qualification is needed: inside this class the plain name means the nested WaveViewState,
  // and RenderWave means this method.
  bitloom::WaveViewState state;
  state.recording = &rec.recording;
  if (const TapeFile* f = fileList.currentFile) state.highlight = HighlightSpan{f->headerPos, f->endPos};
  state.focusSample = wave.focusSample;
  state.focusBoxValue = focusBox.Unsigned();
  state.zoomIndex = zoom.Selection();
  state.zoomEntryCount = zoom.Count();
  state.levels = GetCheckBox(ids::kLevels).IsChecked();
  state.filter = GetCheckBox(ids::kFilter).IsChecked();

  const WaveImage image = bitloom::RenderWave(state);
  // The toolkit raises no edit notification for this, so OnFocusEdit does not run again.
  if (image.rewriteFocusBox) focusBox.SetUnsigned(wave.focusSample);
  for (const UserMessage& m : image.messages) ui::ShowMessage(m, this);

  // Emptied first, so a return below leaves no strip image held instead of an outdated one.
  wave.waveBitmap.reset();
  const std::optional<ui::DibView> dib = ui::ParseDib4({wave.canvasDib.data(), wave.canvasDib.size()});
  // The DIB's pixel area must be at least as large as the drawn canvas, or the memcpy below would
  // run past it.
  if (!dib || dib->bits.size() < image.canvas.bits().size()) return;
  // The parsed view points into canvasDib, so the difference of the two pointers is where the
  // pixels start. Writing there leaves the bytes in front of them as they were.
  const std::size_t offset = static_cast<std::size_t>(dib->bits.data() - wave.canvasDib.data());
  std::memcpy(wave.canvasDib.data() + offset, image.canvas.bits().data(), image.canvas.bits().size());
  wave.waveBitmap.emplace(wave.canvasDib.begin(), wave.canvasDib.end());
  GetStaticBitmap(ids::kWaveStrip).SetImage(*wave.waveBitmap);
}

// The bar is usable only from zoom entry 1 upwards; entry 0 and no selection (-1) both disable it.
void CTapeDlg::OnZoomChange() {
  GetScrollBar(ids::kWaveScroll).Enable(GetComboBox(ids::kZoom).Selection() > 0);
  RenderWave();
}

// Scroll works on plain values and touches no control. Its focus and thumb are stored even when it
// asks for no redraw.
void CTapeDlg::OnWaveScroll(ui::ScrollCode code, int thumbPos) {
  ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ScrollInput in;
  in.code = NavScrollCode(code);
  in.trackPosition = thumbPos;
  in.thumb = bar.Pos();
  in.focusSample = wave.focusSample;
  in.sampleCount = rec.recording.sampleCount;
  in.sampleRate = rec.recording.sampleRate;
  in.spp = ZoomSpp(zoom.Selection(), zoom.Count());
  const ScrollResult r = Scroll(in);
  wave.focusSample = r.focusSample;
  bar.SetPos(r.thumb);
  if (r.redraw) RenderWave();
  // The toolkit's own handling of the bar has nothing more to do.
}

void CTapeDlg::OnFocusEdit() {
  if (rec.wavPath.empty()) return;
  wave.focusSample = FocusFromEdit(GetEdit(ids::kFocusEdit).Text(), rec.recording.sampleCount);
  RenderWave();
}

// Works in strip coordinates: a click at client x 130 with the image origin at 20 is column 110.
void CTapeDlg::OnDoubleClick(ui::Point client) {
  const ui::Point origin = GetStaticBitmap(ids::kWaveStrip).ImageOrigin();
  const int x = client.x - origin.x;
  const int y = client.y - origin.y;
  if (!OnStrip(x, y)) return;  // elsewhere: not ours, and not passed on

  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  ZoomClickInput in;
  in.column = x;
  in.loaded = !rec.wavPath.empty();
  in.focusSample = wave.focusSample;
  in.sampleCount = rec.recording.sampleCount;
  in.zoomIndex = zoom.Selection();
  in.zoomEntryCount = zoom.Count();
  // Without a result the view stays as it is. Otherwise focus and zoom are both set before
  // RenderWave reads them back, and the bar is enabled here because OnZoomChange is not called.
  if (const std::optional<ZoomClickResult> r = ZoomAtColumn(in)) {
    wave.focusSample = r->focusSample;
    zoom.Select(r->zoomIndex);
    ui::ScrollBar bar = GetScrollBar(ids::kWaveScroll);
    bar.SetPos(r->thumb);
    bar.Enable(true);
    RenderWave();
  }
  // Any click on the strip gets here, whether or not it changed the zoom.
  ui::Dialog::OnDoubleClick(client);
}

// No value from StepSelection means no move, so the current file is not loaded into the view
// again.
int CTapeDlg::OnFileSpin(int delta) {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  if (const std::optional<int> next = StepSelection(selector.Selection(), selector.Count(), delta)) {
    selector.Select(*next);
    SelectFile();
  }
  return 0;  // the up-down's own position is not used
}

int CTapeDlg::OnZoomSpin(int delta) {
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  if (const std::optional<int> next = StepSelection(zoom.Selection(), zoom.Count(), delta)) {
    // Must come before OnZoomChange, which reads the selection from the box.
    zoom.Select(*next);
    OnZoomChange();
  }
  return 0;
}

}  // namespace bitloom
