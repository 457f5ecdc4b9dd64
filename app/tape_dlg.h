#pragma once
// The main window (template 102): owner of all state of a run. Its fields are
// grouped by what they serve; DestroyWindow releases them in a fixed order
// and then checks that the allocation ledger is empty.

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ledger_block.h"
#include "decode/tape_file.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "wav/recording.h"

namespace bitloom {

// The save settings: kind 0 is a CAS file, 7 a clean WAV (the places of the
// two usable kind buttons among the eight of the save setup dialog).
struct SaveOptions {
  std::uint32_t kind = 0;
  std::uint32_t pauseSeconds = 0;
};

class CTapeDlg : public ui::Dialog {
 public:
  // commandLine is the application's: the load flow reads and edits it.
  explicit CTapeDlg(std::string& commandLine, ui::Dialog* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange() override {}
  bool DestroyWindow() override;
  void OnSysCommand(unsigned command, std::intptr_t param) override;

  // Handler of the message posted at start-up when a file was named on the
  // command line. The load flow fills it in.
  void OnOpenCommandLine();
  // Handler of "&Save" (control 1), bound explicitly so that a click never
  // falls through to OnOK, which would close the window. In tape_dlg_save.cpp.
  void OnSave();
  // Handler of "Name" (control 1031). In tape_dlg_save.cpp.
  void OnRename();

  // The load flow: the three entry points and the sequence they share.
  void OnOpen();
  void OnDropFiles(const std::vector<std::string>& paths) override;
  // Title (unless the caller has set it), release, read, first drawing and
  // decoding, the selectors, then SelectFile. noFileMessage is the entry
  // point's text for a recording in which no tape file is found.
  void LoadSequence(const char* noFileMessage, bool setTitle = true);

  // The strip (tape_dlg_wave.cpp): one redraw from the current state, and the
  // handlers that move about it.
  void RenderWave();
  void OnZoomChange();
  void OnWaveScroll(ui::ScrollCode code, int thumbPos);
  void OnFocusEdit();
  void OnDoubleClick(ui::Point client) override;
  int OnFileSpin(int delta);
  int OnZoomSpin(int delta);

  // The content view (tape_dlg_view.cpp).
  void SelectFile();
  void BuildViewTabs();
  void ShowFileContent();
  int OnSelchangeViewTab();

  struct RecordingState {
    Recording recording;  // samples, deltas, rate, extremes; empty when nothing is loaded
    std::string wavPath;  // empty: nothing loaded
  };
  struct FilesState {
    TapeFileList files;               // in recording order
    TapeFile* currentFile = nullptr;  // the one shown; null when none
  };
  struct WaveViewState {
    LedgerBytes canvasDib;  // private copy of bitmap 129, drawn into by the renderer
    std::optional<std::vector<std::uint8_t>>
        waveBitmap;  // what the strip shows; none until the first rendering
    std::uint32_t focusSample = 0;
  };
  struct ListViewState {
    ui::TabControl tabCtrl;  // control 1004
    std::uint32_t listWidthChars = 0;
    std::uint32_t listCharWidth = 0;  // pixels of one blank in the list font
  };
  struct SaveState {
    SaveOptions saveOptions;
    std::uint32_t wavOutPos = 0;
    std::string renameFrom;
    std::string renameTo;
  };

  RecordingState rec;
  FilesState fileList;
  WaveViewState wave;
  ListViewState listView;
  SaveState save;
  const ui::IconResource* appIcon = nullptr;

  std::string& commandLine() { return commandLine_; }

 private:
  void BindLoadAndView();
  // Test-only: the smoke run's steps after the command-line load (tape_dlg_smoke.cpp).
  void StartSmokeSteps();
  void SmokeStep(std::size_t step);
  std::string smokeDir_;
  std::jthread smokeWaiter_;  // last: stopped and joined before anything it could post to goes

  std::string& commandLine_;
};

}  // namespace bitloom
