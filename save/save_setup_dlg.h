#pragma once
// "Setup of Save" (template 130): which files to save, as CAS or as a clean
// WAV, and the pause between files. Every choice goes straight into the main
// window's state: the files' `selected` flags and its `saveOptions`.

#include "ui/dialog.h"

namespace bitloom {

class CTapeDlg;
struct SaveOptions;
class TapeFileList;

class CSaveSetupDlg : public ui::Dialog {
 public:
  explicit CSaveSetupDlg(CTapeDlg& owner);

  bool OnInitDialog() override;

  bool pauseEdited() const { return pauseEdited_; }
  bool mixedSpeeds() const { return mixedSpeeds_; }

 private:
  void OnSelectionChange();
  void OnKind(bool wav);
  void OnPauseEdited();

  CTapeDlg& owner_;
  TapeFileList& files_;
  SaveOptions* options_ = nullptr;  // bound when the dialog opens
  bool pauseEdited_ = false;
  bool mixedSpeeds_ = false;
};

}  // namespace bitloom
