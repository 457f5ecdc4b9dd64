// The main window at the tape deck: Record (a take decoded while it grows,
// shown in the strip and the file selector) and Play (the chosen files into
// a real machine).

#include <filesystem>
#include <system_error>

#include "audio/audio_io.h"
#include "base/native_path.h"
#include "deck/live_take.h"
#include "decode/tape_load.h"
#include "res/deck_resources.h"
#include "res/resources.h"
#include "ui/services.h"
#include "view/zoom.h"
#include "window/load_flow.h"
#include "window/play_dlg.h"
#include "window/record_dlg.h"
#include "window/save_setup_dlg.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

namespace ids = res::tape;

constexpr const char* kNoSound = "There is no sound input or output here";
constexpr const char* kStopFirst = "A take is being recorded\nstop it first";

}  // namespace

CTapeDlg::~CTapeDlg() = default;

void CTapeDlg::AddDeckCommands() {
  if (HasSystemMenu()) {
    AppendSystemMenuItem(res::kRecordCommand, res::kRecordMenuText);
    AppendSystemMenuItem(res::kPlayCommand, res::kPlayMenuText);
  }
  BindMessage(res::kRecordBlocksMessage, [this](std::uintptr_t, std::intptr_t) {
    if (recordPanel_) recordPanel_->OnBlocks();
  });
}

bool CTapeDlg::RecordingRuns() {
  if (!live_) return false;
  ui::ShowMessage({kStopFirst, kTitleHow, MessageIcon::Exclamation}, this);
  return true;
}

void CTapeDlg::CloseDeck() {
  closingDeck_ = true;
  if (recordPanel_) {
    recordPanel_->DestroyWindow();  // stops a take first
    recordPanel_.reset();
  }
  live_.reset();
}

void CTapeDlg::OnRecordCommand() {
  if (recordPanel_ && recordPanel_->IsWindow()) return;
  audio::System* sound = audio::Installed();
  if (!sound) {
    ui::ShowMessage({kNoSound, kTitleHow, MessageIcon::Exclamation}, this);
    return;
  }
  if (recordFolder_.empty()) {
    // Beside the recording shown, else where the program was started.
    std::error_code ec;
    const std::filesystem::path shown = NativePath(rec_.wavPath);
    recordFolder_ = !rec_.wavPath.empty() ? Utf8Path(std::filesystem::absolute(shown, ec).parent_path())
                                          : Utf8Path(std::filesystem::current_path(ec));
  }
  recordPanel_ = std::make_unique<CRecordDlg>(*this, *sound, recordFolder_);
  if (!recordPanel_->CreateModeless()) recordPanel_.reset();
}

bool CTapeDlg::BeginLiveTake(const std::string& path, std::uint32_t sampleRate) {
  if (live_) return false;
  if (recordPanel_) recordFolder_ = recordPanel_->folder();
  fileList_.currentFile = nullptr;
  live_ = std::make_unique<LiveTake>(rec_.recording, fileList_.files, sampleRate);
  rec_.wavPath = path;
  SetWindowText(WindowTitle(NamePart(path)));
  GetButton(ids::kSave).Enable(false);
  GetButton(ids::kRename).Enable(false);
  GetButton(ids::kOpen).Enable(false);
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  selector.Clear();
  selector.Add("none");
  selector.Select(0);
  wave_.focusSample = 0;
  SelectFile();
  return true;
}

bool CTapeDlg::AppendLiveTake(const std::int16_t* frames, std::size_t count) {
  return live_ && live_->Append(frames, count);
}

void CTapeDlg::DecodeLiveTake() {
  if (!live_) return;
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  const int shown = fileList_.currentFile ? selector.Selection() : -1;
  const LiveTake::Progress p = live_->Decode();
  const std::size_t count = live_->fileCount();
  // The zoom list follows the take's length; the strip shows it whole.
  ui::ComboBox zoom = GetComboBox(ids::kZoom);
  const std::vector<std::string> zooms = ZoomListFor(rec_.recording.sampleCount);
  if (static_cast<int>(zooms.size()) != zoom.Count()) {
    const int z = zoom.Selection();
    zoom.Clear();
    for (const std::string& label : zooms) zoom.Add(label);
    zoom.Select(std::max(0, std::min(z, zoom.Count() - 1)));
  }
  if (p.restarted || p.firstNew != count) {
    // A file found again is a new record: what the window pointed at is gone.
    fileList_.currentFile = nullptr;
    selector.Clear();
    std::size_t n = 0;
    for (const TapeFile* f = fileList_.files.head(); f && n < count; f = f->next.get(), ++n)
      selector.Add(f->name);
    if (count == 0) selector.Add("none");
    selector.Select(shown >= 0 && static_cast<std::size_t>(shown) < count ? shown : 0);
    if (count > 0) {
      // The file the user looks at stays in view; the strip stays where it was.
      const std::uint32_t focus = wave_.focusSample;
      SelectFile();
      wave_.focusSample = focus;
      GetButton(ids::kRename).Enable(true);
    }
  }
  RenderWave();
}

void CTapeDlg::EndLiveTake(const std::string& path) {
  if (!live_) return;
  fileList_.currentFile = nullptr;
  live_.reset();
  if (closingDeck_) return;  // the take is on disk; nothing is shown any more
  GetButton(ids::kOpen).Enable(true);
  rec_.wavPath = path;
  // The take as if it had been opened.
  LoadSequence(kNoHeaderDetected);
}

void CTapeDlg::OnPlayCommand() {
  if (fileList_.files.empty()) {
    ui::ShowMessage(NoTapeFileMessage(kNoHeaderDetected), this);
    return;
  }
  if (RecordingRuns()) return;
  audio::System* sound = audio::Installed();
  if (!sound) {
    ui::ShowMessage({kNoSound, kTitleHow, MessageIcon::Exclamation}, this);
    return;
  }
  const int shown = GetComboBox(ids::kFileSelector).Selection();
  const std::optional<SaveSetup> setup = CSaveSetupDlg::Show(*this, fileList_.files, shown);
  if (!setup) return;
  std::size_t n = 0, chosen = 0;
  for (TapeFile* f = fileList_.files.head(); f; f = f->next.get(), ++n) {
    f->selected = n < setup->selected.size() && setup->selected[n] ? 1 : 0;
    chosen += f->selected;
  }
  if (!chosen) return;
  CPlayDlg play(*this, *sound, fileList_.files, setup->options);
  play.RunModal();
}

}  // namespace bitloom
