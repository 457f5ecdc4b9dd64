#pragma once
// "Setup of Save" (template 130): which files to save, the kind of output,
// its text and disassembly options, a speed to convert CAS and WAV to, the
// naming, and the pause between files of a WAV. A kind, option or speed is
// usable only when every chosen file can take it.

#include <cstdint>
#include <optional>
#include <vector>

#include "decode/tape_file.h"
#include "save/save_output.h"
#include "ui/dialog.h"

namespace bitloom {

// What the dialog gives back when the user presses Save.
struct SaveSetup {
  std::vector<bool> selected;  // one per file, in list order
  SaveOptions options;
};

class CSaveSetupDlg : public ui::Dialog {
 public:
  // Runs the dialog over owner, offering files with file `shown` chosen.
  // Nothing when the user cancels.
  static std::optional<SaveSetup> Show(ui::Dialog& owner, const TapeFileList& files, int shown);

  CSaveSetupDlg(ui::Dialog& owner, const TapeFileList& files, int shown);

  bool OnInitDialog() override;

  // The choices as they stand.
  const SaveSetup& setup() const { return setup_; }
  bool pauseEdited() const { return pauseEdited_; }
  bool mixedSpeeds() const { return mixedSpeeds_; }

 private:
  void OnSelectionChange();
  void OnKind(SaveKind kind);
  void OnSpeed(TapeSpeed speed);
  void OnNameSource(bool fromWav);
  void OnPauseEdited();
  // Settles the options on what the chosen files allow and enables the
  // controls to match.
  void ShowChoices();
  std::vector<const TapeFile*> Chosen() const;

  const TapeFileList& files_;
  int shown_;
  SaveSetup setup_;
  bool pauseEdited_ = false;
  bool mixedSpeeds_ = false;
};

}  // namespace bitloom
