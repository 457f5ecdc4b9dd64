/*
 * Records from an input device into a new WAV file while the owner decodes the growing take.
 * OnRecord opens the device, the file and the owner's live take in that order, then starts a
 * thread in ReadLoop. That thread queues blocks in pending_ under mutex_ and posts a message to
 * the owner. OnBlocks empties the queue into the file and the live take, and updates the meter,
 * hint and status. Stop joins the thread, saves what is still queued, closes the file and hands
 * its path to the owner.
 */
#include "window/record_dlg.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "base/native_path.h"
#include "deck/live_take.h"
#include "res/deck_resources.h"
#include "ui/services.h"
#include "window/deck_meter.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

namespace ids = res::record;

constexpr const char* kDefaultDevice = "Default input";

// "m:ss" of a count of frames.
std::string Elapsed(std::uint64_t frames, std::uint32_t rate) {
  // The last four characters of SampleTime's text are cut off to leave whole seconds.
  std::string t = SampleTime(static_cast<std::uint32_t>(frames), rate);
  t.resize(t.size() - 4);
  return t;
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

CRecordDlg::CRecordDlg(CTapeDlg& owner, audio::System& sound, std::string folder)
    : ui::Dialog(res::RecordDialogTemplate(), &owner),
      owner_(owner),
      sound_(sound),
      folder_(std::move(folder)) {}

// Joins the reader if it still runs, since destroying a joinable std::thread ends the program.
CRecordDlg::~CRecordDlg() {
  stopReading_ = true;
  if (reader_.joinable()) reader_.join();
}

bool CRecordDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ComboBox devices = GetComboBox(ids::kDevice);
  devices.Add(kDefaultDevice);
  for (const audio::Device& d : sound_.Devices()) {
    if (d.inputChannels <= 0) continue;
    // Devices without inputs are skipped, so inputs_[i] matches list entry i + 1, after the
    // default device.
    inputs_.push_back(d);
    devices.Add(d.name);
  }
  devices.Select(0);
  GetStaticText(ids::kFolder).SetText(folder_);
  GetStaticBitmap(ids::kMeter).SetImage(MeterImage(0, MeterColour::Green));
  GetStaticText(ids::kStatus).SetText("The take goes into a new WAV file in this folder");
  BindClick(ids::kRecord, [this] { OnRecord(); });
  BindClick(ids::kStop, [this] { OnStopOrClose(); });
  BindClick(ids::kChooseFolder, [this] { OnChooseFolder(); });
  return true;
}

void CRecordDlg::OnChooseFolder() {
  ui::FolderDialogOptions ask;
  ask.owner = this;
  ask.title = "Folder for the recordings";
  ask.initialFolder = folder_;
  if (const auto chosen = ui::ShowFolderDialog(ask)) {
    folder_ = *chosen;
    GetStaticText(ids::kFolder).SetText(folder_);
  }
}

// Each step can fail and return before the thread exists. The capture stays in a local until the
// file and the live take are both ready, so an early return closes it by itself.
void CRecordDlg::OnRecord() {
  if (recording()) return;
  audio::StreamOptions options;
  const int chosen = GetComboBox(ids::kDevice).Selection();
  if (chosen > 0 && static_cast<std::size_t>(chosen) <= inputs_.size())
    options.device = inputs_[chosen - 1].name;
  audio::AudioError error;
  std::unique_ptr<audio::Capture> capture = sound_.OpenCapture(options, error);
  if (!capture) {
    ui::ShowMessage({error.text, kTitleHow, MessageIcon::Exclamation}, this);
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first, the POSIX one the time first; both fill the
  // caller's own struct.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const std::string path = Utf8Path(NativePath(folder_) / NativePath(TakeFileName(local)));
  // The device decides the rate, so it is opened before the file and the take that need it.
  rate_ = capture->rate();
  if (const auto failure = writer_.Open(path, rate_)) {
    ui::ShowMessage(*failure, this);
    return;
  }
  // A refusal leaves the file already open, so it is closed here.
  if (!owner_.BeginLiveTake(path, rate_)) {
    writer_.Close();
    return;
  }
  frames_ = 0;
  // Both limits are counts of frames: the first checkpoint falls after one second of sound.
  nextDecode_ = rate_ / kLiveDecodesPerSecond;
  nextCheckpoint_ = rate_;
  overruns_ = 0;
  failed_ = false;
  pending_.clear();
  hint_.clear();
  seconds_.fill({});
  second_ = 0;
  capture_ = std::move(capture);
  stopReading_ = false;
  posted_ = false;
  reader_ = std::thread([this] { ReadLoop(); });
  GetButton(ids::kRecord).Enable(false);
  GetComboBox(ids::kDevice).Enable(false);
  GetButton(ids::kChooseFolder).Enable(false);
  GetButton(ids::kStop).SetText("&Stop");
  GetStaticText(ids::kStatus)
      .SetText("Recording from " + capture_->deviceName() + " into " + std::string(NamePart(path)));
}

void CRecordDlg::ReadLoop() {
  std::vector<std::int16_t> block;
  while (!stopReading_) {
    block.clear();
    // Read outside the lock, so OnBlocks is held up only while a block is copied, not while the
    // device is waited for.
    const bool ok = capture_->Read(block);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Appended even when the read failed, so frames delivered with the failure are kept.
      pending_.insert(pending_.end(), block.begin(), block.end());
      overruns_ = capture_->overruns();
      if (!ok) {
        failed_ = true;
        failure_ = capture_->error();
      }
    }
    // One message on its way at a time: a busy window catches up on all
    // blocks at once rather than on a queue of messages.
    if (!posted_.exchange(true)) owner_.PostMessage(res::kRecordBlocksMessage);
    if (!ok) return;
  }
}

void CRecordDlg::OnBlocks() {
  // Cleared before the queue is taken. A block queued after the swap then posts its own message
  // and cannot be left waiting.
  posted_ = false;
  if (!recording()) return;
  std::vector<std::int16_t> blocks;
  bool failed = false;
  std::string failure;
  std::uint32_t overruns = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap empties the queue in constant time; the slow file and decoder work happens after
    // the lock is released.
    blocks.swap(pending_);
    failed = failed_;
    failure = failure_;
    overruns = overruns_;
  }
  if (!blocks.empty()) {
    // The file comes first, so frames the live take has no memory for are already written.
    // StopWith ends the take, so nothing after it may run.
    if (!writer_.Write(blocks.data(), blocks.size())) {
      StopWith(*writer_.failure());
      return;
    }
    if (!owner_.AppendLiveTake(blocks.data(), blocks.size())) {
      StopWith({"Out of memory for the take\nwhat was recorded is in\n" + writer_.path(), kTitleSorry,
                MessageIcon::Stop});
      return;
    }
    frames_ += blocks.size();
    level_.Measure(blocks.data(), blocks.size());
    seconds_[second_ % seconds_.size()].Measure(blocks.data(), blocks.size());
  }
  if (frames_ >= nextDecode_) {
    // Counted from the frames held now, not from the last limit, so a window that falls behind
    // decodes once instead of making up each missed turn.
    nextDecode_ = frames_ + rate_ / kLiveDecodesPerSecond;
    owner_.DecodeLiveTake();
  }
  if (frames_ >= nextCheckpoint_) {
    nextCheckpoint_ = frames_ + rate_;
    if (!writer_.Checkpoint()) {
      StopWith(*writer_.failure());
      return;
    }
    // Clipping in the last three seconds; too low over all ten.
    InputLevel recent, all;
    // Walks the ring from the newest second backwards. The test against second_ stops it at the
    // first second of the take: with second_ at 1 it visits slots 1 and 0, and second_ - k never
    // wraps below zero.
    for (std::size_t k = 0; k < seconds_.size() && k <= second_; ++k) {
      const InputLevel& s = seconds_[(second_ - k) % seconds_.size()];
      all.peak = std::max(all.peak, s.peak);
      if (k < 3) recent.clipped += s.clipped;
    }
    // Hint then judges the peak over the whole ring but clipping over the recent seconds alone, so
    // a clipping warning fades once the level is turned down.
    all.clipped = recent.clipped;
    hint_ = all.Hint();
    // Moves on to the next slot and clears it, dropping the oldest second once the ring is full.
    seconds_[++second_ % seconds_.size()] = {};
  }
  // Clipping outranks the peak: an unclipped peak of -3 dB shows yellow and fills 0.95 of the bar.
  const double db = level_.PeakDb();
  const MeterColour colour = level_.clipped ? MeterColour::Red
                             : db > -6      ? MeterColour::Yellow
                                            : MeterColour::Green;
  GetStaticBitmap(ids::kMeter).SetImage(MeterImage(MeterFraction(db), colour));
  // Starts afresh, so the meter shows the peak since the last update rather than of the whole
  // take.
  level_ = {};
  std::string hint = hint_;
  if (overruns) hint = Plural(overruns, "overrun", "overruns") + ": frames were lost. " + hint;
  GetStaticText(ids::kHint).SetText(hint);
  GetStaticText(ids::kStatus)
      .SetText(Elapsed(frames_, rate_) + " recorded, " + Plural(owner_.files().size(), "file", "files") +
               " found, into " + std::string(NamePart(writer_.path())));
  // Handled last, after the blocks that came before the failure have been saved.
  if (failed)
    StopWith({"The sound input stopped: " + failure + "\nwhat was recorded is in\n" + writer_.path(),
              kTitleHow, MessageIcon::Exclamation});
}

// Stops first, so the take is already closed while the message is on screen.
void CRecordDlg::StopWith(const UserMessage& message) {
  Stop();
  ui::ShowMessage(message, this);
}

// Does nothing when no take is running, so DestroyWindow can call it freely. The reader is joined
// before capture_ is released, because ReadLoop uses it without a lock.
void CRecordDlg::Stop() {
  if (!recording()) return;
  stopReading_ = true;
  if (reader_.joinable()) reader_.join();
  // What the reader had left, then the file is closed and loaded.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Frames go to the live take only if the file accepted them.
    if (!pending_.empty() && writer_.Write(pending_.data(), pending_.size()))
      owner_.AppendLiveTake(pending_.data(), pending_.size());
    pending_.clear();
  }
  capture_.reset();
  const std::optional<UserMessage> failure = writer_.Close();
  GetButton(ids::kRecord).Enable(true);
  GetComboBox(ids::kDevice).Enable(true);
  GetButton(ids::kChooseFolder).Enable(true);
  GetButton(ids::kStop).SetText("Close");
  GetStaticBitmap(ids::kMeter).SetImage(MeterImage(0, MeterColour::Green));
  GetStaticText(ids::kStatus)
      .SetText("Recorded " + Elapsed(writer_.frames(), rate_) + " into " +
               std::string(NamePart(writer_.path())) +
               (overruns_ ? ", " + Plural(overruns_, "overrun", "overruns") : ""));
  // Comes after the file is closed, so the owner gets the path of a finished recording.
  owner_.EndLiveTake(writer_.path());
  (void)failure;  // shown by StopWith where it ended the take
}

// The same button stops a running take and leaves the panel open, or closes the panel when idle.
void CRecordDlg::OnStopOrClose() {
  if (recording()) {
    Stop();
    return;
  }
  DestroyWindow();
}

bool CRecordDlg::DestroyWindow() {
  // Stop writes to the controls, so it must run while the window still exists.
  Stop();
  return ui::Dialog::DestroyWindow();
}

}  // namespace bitloom
