/*
 * Plays the selected files as one signal, made in full before the device starts. OnPlay opens the
 * output and starts a thread running WriteLoop, which feeds the device in short steps and posts
 * progress messages. OnProgress redraws the bar in the window's thread and calls Finish once the
 * writer is done. The threads share atomic flags and counters, while signal_ and playback_ are set
 * before the writer starts and playback_ is released only after it is joined.
 */
#include "window/play_dlg.h"

#include "res/deck_resources.h"
#include "ui/services.h"
#include "window/deck_meter.h"

namespace bitloom {
namespace {

namespace ids = res::play;

constexpr const char* kDefaultDevice = "Default output";

}  // namespace

CPlayDlg::CPlayDlg(ui::Dialog& owner, audio::System& sound, const TapeFileList& files,
                   const SaveOptions& options)
    : ui::Dialog(res::PlayDialogTemplate(), &owner), sound_(sound), files_(files) {
  options_.save = options;
}

// A std::thread destroyed while joinable ends the program, so the writer is joined here if Finish
// has not already done so.
CPlayDlg::~CPlayDlg() {
  stop_ = true;
  if (writer_.joinable()) writer_.join();
}

bool CPlayDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  std::size_t count = 0;
  // The last selected file seen, read only when the count is 1 and so never null there.
  const TapeFile* only = nullptr;
  for (const TapeFile* f = files_.head(); f; f = f->next.get())
    if (f->selected) {
      ++count;
      only = f;
    }
  // Made here only to learn its length; OnPlay makes it again with the level and polarity chosen
  // by then.
  const auto signal = PlaySignal(files_, options_);
  const std::string length = signal ? PlayTimeLeft(signal->size(), kPlayRate) : "?";
  const std::string speed = options_.save.speed ? std::string(" at ") + SpeedLabel(*options_.save.speed) : "";
  GetStaticText(ids::kWhat)
      .SetText((count == 1 ? only->name : std::to_string(count) + " files") + speed + ", " + length);
  ui::ComboBox devices = GetComboBox(ids::kDevice);
  devices.Add(kDefaultDevice);
  for (const audio::Device& d : sound_.Devices()) {
    if (d.outputChannels <= 0) continue;
    // The list box holds the default device at 0, so outputs_[i] is its entry i + 1.
    outputs_.push_back(d);
    devices.Add(d.name);
  }
  devices.Select(0);
  GetComboBox(ids::kLevel).Select(0);
  GetStaticBitmap(ids::kProgress).SetImage(MeterImage(0, MeterColour::Blue));
  GetStaticText(ids::kTimeLeft).SetText("Start the machine's CLOAD or SYSTEM, then press Play");
  BindClick(ids::kPlay, [this] { OnPlay(); });
  BindClick(ids::kStop, [this] { OnStopOrClose(); });
  BindMessage(res::kPlayProgressMessage, [this](std::uintptr_t, std::intptr_t) { OnProgress(); });
  return true;
}

void CPlayDlg::OnPlay() {
  if (playing()) return;
  const int level = GetComboBox(ids::kLevel).Selection();
  options_.volumeDb =
      level >= 0 && level < static_cast<int>(std::size(res::kPlayLevelDb)) ? res::kPlayLevelDb[level] : 0;
  options_.invert = GetCheckBox(ids::kInvert).IsChecked();
  auto signal = PlaySignal(files_, options_);
  if (!signal) {
    ui::ShowMessage({"The signal for these files cannot be made", kTitleHow, MessageIcon::Exclamation}, this);
    return;
  }
  audio::StreamOptions stream;
  stream.rate = kPlayRate;
  const int chosen = GetComboBox(ids::kDevice).Selection();
  if (chosen > 0 && static_cast<std::size_t>(chosen) <= outputs_.size())
    stream.device = outputs_[chosen - 1].name;
  audio::AudioError error;
  playback_ = sound_.OpenPlayback(stream, error);
  if (!playback_) {
    ui::ShowMessage({error.text, kTitleHow, MessageIcon::Exclamation}, this);
    return;
  }
  // Moved in before the thread starts, and left alone while WriteLoop reads it without a lock.
  signal_ = std::move(*signal);
  stop_ = false;
  done_ = false;
  failed_ = false;
  played_ = 0;
  posted_ = false;
  writer_ = std::thread([this] { WriteLoop(); });
  for (int id : {ids::kPlay, ids::kDevice, ids::kLevel, ids::kInvert}) GetControl(id).Enable(false);
  GetButton(ids::kStop).SetText("&Stop");
}

// Runs on the writer thread and touches no controls. The step is a tenth of a second of frames,
// which bounds how much is handed over before stop_ is looked at again.
void CPlayDlg::WriteLoop() {
  const std::size_t step = kPlayRate / 10;
  for (std::size_t at = 0; at < signal_.size() && !stop_; at += step) {
    if (!playback_->Write(signal_.data() + at, std::min(step, signal_.size() - at))) {
      failed_ = true;
      break;
    }
    played_ = std::min(at + step, signal_.size());
    // Posts only if no message is already waiting, so a slow window does not collect a queue of
    // them.
    if (!posted_.exchange(true)) PostMessage(res::kPlayProgressMessage);
  }
  // Waits for the device to play what it has buffered; skipped after a stop or a failure.
  if (!stop_ && !failed_ && !playback_->Drain()) failed_ = true;
  // Set before the last message, which is posted unconditionally, so that the window is sure to
  // see the end.
  done_ = true;
  posted_ = true;
  PostMessage(res::kPlayProgressMessage);
}

void CPlayDlg::OnProgress() {
  // Cleared before played_ is read: progress made after this point posts a new message.
  posted_ = false;
  if (!playing()) return;
  const std::size_t played = played_;
  const double fraction =
      signal_.empty() ? 1.0 : static_cast<double>(played) / static_cast<double>(signal_.size());
  GetStaticBitmap(ids::kProgress).SetImage(MeterImage(fraction, MeterColour::Blue));
  const std::uint32_t underruns = playback_->underruns();
  GetStaticText(ids::kTimeLeft)
      .SetText("Playing, " + PlayTimeLeft(signal_.size() - played, kPlayRate) + " left" +
               (underruns ? ", " + std::to_string(underruns) + " underrun(s): the machine heard a gap" : ""));
  if (done_) Finish();
}

// Ends a playback that ran out, failed or was stopped. The join comes before playback_ is reset
// because WriteLoop uses it, and it waits for a Write or Drain under way.
void CPlayDlg::Finish() {
  stop_ = true;
  if (writer_.joinable()) writer_.join();
  const bool failed = failed_;
  // Read before the reset below, which destroys the object holding them.
  const std::string error = playback_ ? playback_->error() : "";
  const std::uint32_t underruns = playback_ ? playback_->underruns() : 0;
  const bool whole = played_ == signal_.size();
  playback_.reset();
  for (int id : {ids::kPlay, ids::kDevice, ids::kLevel, ids::kInvert}) GetControl(id).Enable(true);
  GetButton(ids::kStop).SetText("Close");
  std::string text = failed ? "The sound output failed: " + error : whole ? "Played" : "Stopped";
  if (underruns) text += ", " + std::to_string(underruns) + " underrun(s): the machine heard a gap";
  GetStaticText(ids::kTimeLeft).SetText(text);
  if (whole && !failed) GetStaticBitmap(ids::kProgress).SetImage(MeterImage(1, MeterColour::Blue));
}

void CPlayDlg::OnStopOrClose() {
  if (playing()) {
    Finish();
    return;
  }
  EndDialog(ui::kIdCancel);
}

bool CPlayDlg::DestroyWindow() {
  // Finish sets controls, so it runs before the base class destroys the window.
  if (playing()) Finish();
  return ui::Dialog::DestroyWindow();
}

}  // namespace bitloom
