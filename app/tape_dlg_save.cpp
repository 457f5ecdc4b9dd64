// The main window's saving side: the save driver and the rename dialog.

#include "app/tape_dlg.h"

namespace bitloom {

void CTapeDlg::OnSave() {
  // FIXME: the save driver runs here.
}

void CTapeDlg::OnRename() {
  // FIXME: the rename dialog runs here.
}

}  // namespace bitloom
