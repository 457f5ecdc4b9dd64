#pragma once
// The record panel (template 140): beside the main window while a take is
// recorded. It picks the input and the folder, shows the level with a
// warning on clipping and a hint when it is low, and Stop. A thread of its
// own reads the sound card and posts each batch of blocks to the main window,
// which writes them to disk, decodes the growing take and shows what it
// finds; after Stop the take is the main window's current recording.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_io.h"
#include "deck/input_level.h"
#include "deck/take_writer.h"
#include "ui/dialog.h"

namespace bitloom {

class CTapeDlg;

class CRecordDlg : public ui::Dialog {
 public:
  CRecordDlg(CTapeDlg& owner, audio::System& sound, std::string folder);
  ~CRecordDlg() override;

  bool OnInitDialog() override;
  bool DestroyWindow() override;

  bool recording() const { return static_cast<bool>(capture_); }
  // Ends a running take: the thread is joined, the file closed, and the
  // main window loads the take.
  void Stop();
  // The main window's handler of kRecordBlocksMessage: what the thread read.
  void OnBlocks();
  const std::string& folder() const { return folder_; }

 private:
  void OnRecord();
  void OnStopOrClose();
  void OnChooseFolder();
  void ReadLoop();
  // Stops with a message the user has to see (a full disk, a lost device).
  void StopWith(const UserMessage& message);

  CTapeDlg& owner_;
  audio::System& sound_;
  std::vector<audio::Device> inputs_;  // combo entries after "Default"
  std::string folder_;

  std::unique_ptr<audio::Capture> capture_;
  std::thread reader_;
  std::atomic<bool> stopReading_{false};
  std::atomic<bool> posted_{false};
  std::mutex mutex_;  // guards the four below, which the reader fills
  std::vector<std::int16_t> pending_;
  std::uint32_t overruns_ = 0;
  bool failed_ = false;
  std::string failure_;

  TakeWriter writer_;
  std::uint32_t rate_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t nextDecode_ = 0;
  std::uint64_t nextCheckpoint_ = 0;
  InputLevel level_;  // since the meter was last drawn
  // The last seconds, one each, for the hint: a pause between two files is
  // no reason to ask for more level.
  std::array<InputLevel, 10> seconds_{};
  std::size_t second_ = 0;
  std::string hint_;
};

}  // namespace bitloom
