#include "app/tape_dlg.h"

#include "app/about_dlg.h"
#include "app/alloc_ledger.h"
#include "res/resources.h"
#include "ui/services.h"

namespace bitloom {

namespace ids = res::tape;

CTapeDlg::CTapeDlg(std::string& commandLine, ui::Dialog* parent)
    : ui::Dialog(res::TapeDialogTemplate(), parent), appIcon(&res::AppIcon()), commandLine_(commandLine) {}

bool CTapeDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  rec.wavPath.clear();

  const char* aboutEntry = res::ResourceString(res::kAboutMenuString);
  if (HasSystemMenu() && *aboutEntry != '\0') {
    AppendSystemMenuItem(0, "");
    AppendSystemMenuItem(res::kAboutCommand, aboutEntry);
  }
  SetIcon(*appIcon);

  // The recording's arrays start absent (rec is empty until a load).
  if (!wave.canvasDib.AssignCopy(res::CanvasBitmap().data(), res::CanvasBitmap().size())) {
    // Everything after set-up draws into the canvas: without it the window
    // cannot work, so say why and close at once.
    ui::ShowMessage({AllocLedger::kErrorText, AllocLedger::kErrorTitle, MessageIcon::Exclamation});
    EndDialog(ui::kIdCancel);
    return true;
  }

  GetCheckBox(ids::kLevels).SetCheck(true);

  listView.tabCtrl = GetTabControl(ids::kViewTabs);
  listView.tabCtrl.Insert(0, "---");

  ui::ListBox list = GetListBox(ids::kContentList);
  list.UseListFont();
  list.Add("<no data>");
  listView.listCharWidth = static_cast<std::uint32_t>(ui::TextWidthInListFont(" "));
  listView.listWidthChars = 9;
  list.SetHorizontalExtent(static_cast<int>(listView.listCharWidth * 9 + 4));

  fileList.currentFile = nullptr;

  BindMessage(res::kOpenCommandLineMessage, [this](std::uintptr_t, std::intptr_t) { OnOpenCommandLine(); });
  BindClick(ids::kSave, [this] { OnSave(); });
  BindClick(ids::kRename, [this] { OnRename(); });
  // Posted, not sent: the file is opened once the window runs.
  if (!commandLine_.empty()) PostMessage(res::kOpenCommandLineMessage);

  GetComboBox(ids::kFileSelector).Select(0);
  GetComboBox(ids::kZoom).Select(0);

  for (const res::ToolTipEntry& tip : res::TapeDialogToolTips()) ui::AddToolTip(GetControl(tip.control), tip.text);
  return true;
}

void CTapeDlg::OnSysCommand(unsigned command, std::intptr_t param) {
  if ((command & res::kSysCommandMask) == res::kAboutCommand) {
    CAboutDlg about(this);
    about.RunModal();
    return;
  }
  ui::Dialog::OnSysCommand(command, param);
}

void CTapeDlg::OnOpenCommandLine() {
  // FIXME: the load flow opens the file named on the command line here.
}

bool CTapeDlg::DestroyWindow() {
  fileList.currentFile = nullptr;
  if (!fileList.files.empty()) fileList.files.Clear();
  rec.recording.Release();  // samples, then deltas
  rec.wavPath.clear();
  wave.waveBitmap.reset();
  if (wave.canvasDib) wave.canvasDib.Release();
  Ledger().CheckEmpty();
  return ui::Dialog::DestroyWindow();
}

}  // namespace bitloom
