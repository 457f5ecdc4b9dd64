#include "window/rename_dlg.h"

#include "base/path_name.h"
#include "decode/tape_load.h"
#include "res/resources.h"

namespace bitloom {
namespace {

namespace ids = res::rename;

}  // namespace

std::optional<std::string> CRenameDlg::Show(ui::Dialog& owner, std::string_view current) {
  CRenameDlg dlg(owner, current);
  if (dlg.RunModal() != ui::kIdOk || dlg.newName().empty()) return std::nullopt;
  return dlg.newName();
}

CRenameDlg::CRenameDlg(ui::Dialog& owner, std::string_view current)
    : ui::Dialog(res::RenameDialogTemplate(), &owner), current_(current) {}

bool CRenameDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  GetStaticText(ids::kOldName).SetText(current_);
  // A name still in the form the load gave it is not worth editing.
  if (!current_.starts_with(kDefaultNamePrefix)) GetEdit(ids::kNewName).SetText(current_);
  GotoControl(ids::kNewName);
  return false;  // the focus is set
}

void CRenameDlg::OnOK() {
  newName_ = GetEdit(ids::kNewName).Text().substr(0, kMaxPathLength);
  ui::Dialog::OnOK();
}

}  // namespace bitloom
