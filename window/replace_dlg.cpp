/*
 * Asks one modal question and turns the id that ended the dialog into a ReplaceAnswer. The four
 * answer buttons end it with their own ids, and whatever other id comes back counts as Cancel. The
 * name is viewed, not copied, so the caller's text must outlive the call.
 */
#include "window/replace_dlg.h"

#include <string>

#include "res/resources.h"

namespace bitloom {
namespace {

namespace ids = res::replacing;

constexpr const char* kReplaceQuestion = "\nis there already. Replace it?";

}  // namespace

ReplaceAnswer CReplaceDlg::Ask(ui::Dialog& owner, std::string_view name) {
  CReplaceDlg dlg(owner, name);
  switch (dlg.RunModal()) {
    case ids::kYes: return ReplaceAnswer::Yes;
    case ids::kYesToAll: return ReplaceAnswer::YesToAll;
    case ids::kNo: return ReplaceAnswer::No;
    case ids::kNoToAll: return ReplaceAnswer::NoToAll;
    default: return ReplaceAnswer::Cancel;  // Cancel, Escape and the close box
  }
}

CReplaceDlg::CReplaceDlg(ui::Dialog& owner, std::string_view name)
    : ui::Dialog(res::ReplaceDialogTemplate(), &owner), name_(name) {}

bool CReplaceDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // With the name GAME.CAS the box shows GAME.CAS on one line and the question on the next.
  GetStaticText(ids::kQuestion).SetText(std::string(name_) + kReplaceQuestion);
  for (int id : {ids::kYes, ids::kYesToAll, ids::kNo, ids::kNoToAll})
    BindClick(id, [this, id] { EndDialog(id); });
  return true;
}

}  // namespace bitloom
