#pragma once
// The main window (template 102): owner of all state of a run. Its fields are
// grouped by what they serve; DestroyWindow releases them in a fixed order
// and then checks that the allocation ledger is empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/list_sink.h"
#include "base/ledger_array.h"
#include "decode/tape_file.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "view/wave_nav.h"
#include "wav/recording.h"
#include "window/save_setup_dlg.h"

namespace bitloom {

namespace test {
struct TapeDlgAccess;
}  // namespace test

class LiveTake;
class CRecordDlg;

class CTapeDlg : public ui::Dialog {
 public:
  // commandLine is the application's: the load flow reads and edits it.
  explicit CTapeDlg(std::string& commandLine, ui::Dialog* parent = nullptr);
  ~CTapeDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange() override {}
  bool DestroyWindow() override;
  void OnSysCommand(unsigned command, std::intptr_t param) override;

  // Loads decode with the rescue decoder ("Rescue decoding" on the system
  // menu; `bitloom --rescue FILE.wav` starts with it on). Set before the
  // window runs, or by the menu, which reloads the recording.
  void SetRescueDecoding(bool on) { rescue_ = on; }
  // The speed a .cas tape's low-speed files and BASIC text are read at
  // instead of the one their content points to (`bitloom --speed L1 FILE`).
  void SetReadSpeed(std::optional<TapeSpeed> speed) { readSpeed_ = speed; }
  bool rescueDecoding() const { return rescue_; }

  // Handler of the message posted at start-up when a file was named on the
  // command line.
  void OnOpenCommandLine();
  // Handler of "&Save" (control 1), bound explicitly so that a click never
  // falls through to OnOK, which would close the window. In tape_dlg_save.cpp.
  void OnSave();
  // Handler of "Name" (control 1031). In tape_dlg_save.cpp.
  void OnRename();

  // The load flow: the three entry points and the sequence they share.
  void OnOpen();
  void OnDropFiles(const std::vector<std::string>& paths) override;
  // Title (unless the caller has set it), release, read, decode, the first
  // drawing, the selectors, then SelectFile. noFileMessage is the entry
  // point's text for a recording in which no tape file is found.
  void LoadSequence(const char* noFileMessage, bool setTitle = true);

  // The strip (tape_dlg_wave.cpp): one redraw from the current state, and the
  // handlers that move about it.
  void RenderWave();
  void OnZoomChange();
  void OnWaveScroll(ui::ScrollCode code, int thumbPos);
  void OnFocusEdit();
  void OnDoubleClick(ui::Point client) override;
  // Working the strip with the mouse: the wheel zooms around the pointer,
  // Shift+wheel and a drag pan, a click moves the focus there and selects the
  // file under it.
  void OnMouseWheel(ui::Point client, int notches, bool shift) override;
  void OnLeftClick(ui::Point client) override;
  void OnLeftDrag(ui::Point from, ui::Point to) override;
  // The content list's selected lines onto the clipboard (Ctrl+C, "Copy").
  void OnCopyLines();
  // A double click on a content-list line: the strip moves to its bytes.
  void OnContentLineDoubleClick(int line);
  int OnFileSpin(int delta);
  int OnZoomSpin(int delta);

  // The content view (tape_dlg_view.cpp).
  void SelectFile();
  void BuildViewTabs();
  void ShowFileContent();
  int OnSelchangeViewTab();

  // At the tape deck (tape_dlg_deck.cpp): the Record and Play commands, and
  // the take the record panel feeds while it grows. Begin empties the window
  // and shows the take under path; End loads the finished take from path.
  void OnRecordCommand();
  void OnPlayCommand();
  bool BeginLiveTake(const std::string& path, std::uint32_t sampleRate);
  bool AppendLiveTake(const std::int16_t* frames, std::size_t count);
  void DecodeLiveTake();
  void EndLiveTake(const std::string& path);
  bool liveTake() const { return live_ != nullptr; }
  CRecordDlg* recordPanel() const { return recordPanel_.get(); }

  // What the window holds, for those who look on.
  const Recording& recording() const { return rec_.recording; }
  const std::string& wavPath() const { return rec_.wavPath; }  // empty: nothing loaded
  const TapeFileList& files() const { return fileList_.files; }
  const TapeFile* currentFile() const { return fileList_.currentFile; }
  std::uint32_t focusSample() const { return wave_.focusSample; }
  const LedgerBytes& canvasDib() const { return wave_.canvasDib; }
  const std::optional<std::vector<std::uint8_t>>& waveBitmap() const { return wave_.waveBitmap; }
  std::uint32_t listCharWidth() const { return listView_.listCharWidth; }
  std::uint32_t listWidthChars() const { return listView_.listWidthChars; }
  const LineOffsets& lineOffsets() const { return listView_.lineOffsets; }
  const SaveOptions& saveOptions() const { return save_.saveOptions; }
  std::uint32_t wavOutPos() const { return save_.wavOutPos; }
  const std::string& commandLine() const { return commandLine_; }

 private:
  // Several files of a per-file kind: one file each, into a folder the user picks.
  void SaveIntoFolder(const std::vector<TapeFile*>& chosen);
  // Tests put decoded files in place that a recording would take long to make.
  friend struct test::TapeDlgAccess;

  bool rescue_ = false;
  std::optional<TapeSpeed> readSpeed_;

  struct RecordingState {
    Recording recording;  // samples, rate, extremes; empty when nothing is loaded
    std::string wavPath;  // empty: nothing loaded
  };
  struct FilesState {
    TapeFileList files;               // in recording order
    TapeFile* currentFile = nullptr;  // the one shown; null when none
  };
  // A new view of the strip: focus, zoom, the thumb and the bar, then a redraw.
  void ApplyStripView(std::uint32_t focus, int zoomIndex);
  // The strip column under a point of the window, when it lies on the strip.
  std::optional<int> StripColumnAt(ui::Point client);
  // The raw bytes of the content list's selected lines.
  std::optional<RawSpan> SelectedLineBytes();
  StripPointer Pointer();

  struct WaveViewState {
    LedgerBytes canvasDib;  // private copy of bitmap 129, drawn into by the renderer
    std::optional<std::vector<std::uint8_t>>
        waveBitmap;  // what the strip shows; none until the first rendering
    std::uint32_t focusSample = 0;
    bool thumbDragged = false;  // while the user drags the thumb, it stays where it is
    // The focus before the last click on the strip, and where it was: a double
    // click's first click must not move what the double click zooms into.
    std::optional<std::pair<std::uint32_t, int>> beforeClick;
  };
  struct ListViewState {
    ui::TabControl tabCtrl;  // control 1004
    std::uint32_t listWidthChars = 0;
    std::uint32_t listCharWidth = 0;  // pixels of one blank in the list font
    LineOffsets lineOffsets;          // the raw byte each list line describes
    std::vector<RawSpan> faults;      // of the current file, as its analysis reports them
  };
  struct SaveState {
    SaveOptions saveOptions;      // of the last save set up
    std::uint32_t wavOutPos = 0;  // sample bytes of the last clean WAV saved
    std::string lastFolder;       // where the last save of this run went; empty before one
  };

  void BindLoadAndView();
  void AddDeckCommands();
  // True when a command that would replace the recording must wait: a take
  // is being recorded (the user is told so).
  bool RecordingRuns();
  // Stops a take and closes the record panel, before the window goes.
  void CloseDeck();

  RecordingState rec_;
  FilesState fileList_;
  WaveViewState wave_;
  ListViewState listView_;
  SaveState save_;
  std::unique_ptr<LiveTake> live_;           // while a take is recorded
  std::unique_ptr<CRecordDlg> recordPanel_;  // once Record was chosen
  std::string recordFolder_;                 // where the takes go
  bool closingDeck_ = false;                 // the window goes: a take ends unloaded
  const ui::IconResource* appIcon_ = nullptr;
  std::string& commandLine_;
};

}  // namespace bitloom
