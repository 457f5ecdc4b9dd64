#pragma once
// "Rename:" (template 131): a new name for the file shown. It works on the
// main window's renameFrom and renameTo; an empty renameTo renames nothing.

#include "ui/dialog.h"

namespace bitloom {

class CTapeDlg;

class CRenameDlg : public ui::Dialog {
 public:
  explicit CRenameDlg(CTapeDlg& owner);

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  CTapeDlg& owner_;
};

}  // namespace bitloom
