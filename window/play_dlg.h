#pragma once
// The play panel (template 141): plays the files chosen in the save setup
// (their speed, the L2<->HI conversion, the pause between files) through an
// output device, as the clean-WAV writer would write them, into a real
// machine's cassette input. A level, a polarity switch, a progress bar with
// the time left, and Stop. A thread of its own feeds the device.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_io.h"
#include "deck/play_signal.h"
#include "ui/dialog.h"

namespace bitloom {

class CPlayDlg : public ui::Dialog {
 public:
  // files: with the chosen ones selected; options: the save setup's.
  CPlayDlg(ui::Dialog& owner, audio::System& sound, const TapeFileList& files, const SaveOptions& options);
  ~CPlayDlg() override;

  bool OnInitDialog() override;
  bool DestroyWindow() override;

  bool playing() const { return static_cast<bool>(playback_); }
  void OnProgress();

 private:
  void OnPlay();
  void OnStopOrClose();
  void Finish();
  void WriteLoop();

  audio::System& sound_;
  const TapeFileList& files_;
  PlayOptions options_;
  std::vector<audio::Device> outputs_;

  std::unique_ptr<audio::Playback> playback_;
  std::vector<std::int16_t> signal_;
  std::thread writer_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::size_t> played_{0};
  std::atomic<bool> posted_{false};
};

}  // namespace bitloom
