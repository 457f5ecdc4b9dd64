#pragma once
// The about box (template 100): the program's name and version; OK closes it.

#include "ui/dialog.h"

namespace bitloom {

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(ui::Dialog* owner = nullptr);
};

}  // namespace bitloom
