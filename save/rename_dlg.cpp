#include "save/rename_dlg.h"

#include "app/tape_dlg.h"
#include "res/resources.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

namespace ids = res::rename;

// A name still in the form the load flow gave it is not worth editing.
constexpr std::string_view kDefaultNamePrefix = "file ";

}  // namespace

CRenameDlg::CRenameDlg(CTapeDlg& owner) : ui::Dialog(res::RenameDialogTemplate(), &owner), owner_(owner) {}

bool CRenameDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const std::string& from = owner_.save.renameFrom;
  GetStaticText(ids::kOldName).SetText(from);
  if (!from.starts_with(kDefaultNamePrefix)) GetEdit(ids::kNewName).SetText(from);
  GotoControl(ids::kNewName);
  return false;  // the focus is set
}

void CRenameDlg::OnOK() {
  owner_.save.renameTo = GetEdit(ids::kNewName).Text().substr(0, kMaxSavePath);
  ui::Dialog::OnOK();
}

}  // namespace bitloom
