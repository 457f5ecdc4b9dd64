#include "window/save_setup_dlg.h"

#include "res/resources.h"
#include "save/save_output.h"

namespace bitloom {
namespace {

namespace ids = res::save_setup;

}  // namespace

std::optional<SaveSetup> CSaveSetupDlg::Show(ui::Dialog& owner, const TapeFileList& files, int shown) {
  CSaveSetupDlg dlg(owner, files, shown);
  if (dlg.RunModal() != ui::kIdOk) return std::nullopt;
  return dlg.setup();
}

CSaveSetupDlg::CSaveSetupDlg(ui::Dialog& owner, const TapeFileList& files, int shown)
    : ui::Dialog(res::SaveSetupDialogTemplate(), &owner), files_(files), shown_(shown) {}

bool CSaveSetupDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  setup_ = {};
  pauseEdited_ = false;
  mixedSpeeds_ = false;

  ui::ListBox list = GetListBox(ids::kFileList);
  int entry = 0;
  for (const TapeFile* f = files_.head(); f; f = f->next.get(), ++entry) {
    list.Add(f->name);
    list.SetSelected(entry, entry == shown_);
  }
  OnSelectionChange();

  for (const res::ToolTipEntry& tip : res::SaveSetupToolTips())
    ui::AddToolTip(GetControl(tip.control), tip.text);

  GetCheckBox(ids::kTrs80Text).SetCheck(true);
  GetRadioButton(ids::kKindCas).SetCheck(true);
  setup_.options.kind = SaveKind::Cas;

  GetEdit(ids::kPause).SetText("0");
  setup_.options.pauseSeconds = 0;
  pauseEdited_ = false;
  mixedSpeeds_ = false;

  BindSelChange(ids::kFileList, [this] { OnSelectionChange(); });
  BindClick(ids::kKindCas, [this] { OnKind(SaveKind::Cas); });
  BindClick(ids::kKindWav, [this] { OnKind(SaveKind::Wav); });
  BindEditChange(ids::kPause, [this] { OnPauseEdited(); });
  return true;
}

void CSaveSetupDlg::OnSelectionChange() {
  ui::ListBox list = GetListBox(ids::kFileList);
  setup_.selected.clear();
  std::vector<TapeSpeed> speeds;
  int entry = 0;
  for (const TapeFile* f = files_.head(); f; f = f->next.get(), ++entry) {
    const bool selected = list.IsSelected(entry);
    setup_.selected.push_back(selected);
    if (selected) speeds.push_back(f->speed);
  }
  const bool mixed = SpeedsMixed(speeds);
  const bool wasMixed = mixedSpeeds_;
  mixedSpeeds_ = mixed;

  // Once the user has typed a pause it is theirs until the dialog closes.
  if (!pauseEdited_) {
    ui::Edit pause = GetEdit(ids::kPause);
    const std::uint32_t shown = pause.Unsigned();
    if (mixed && !wasMixed && shown == 0) {
      pause.SetText(std::to_string(kMixedSpeedPause));
      setup_.options.pauseSeconds = kMixedSpeedPause;
    } else if (!mixed && wasMixed && shown == kMixedSpeedPause) {
      pause.SetText("0");
      setup_.options.pauseSeconds = 0;
    }
  }
  GetButton(ids::kSave).Enable(!speeds.empty());
}

void CSaveSetupDlg::OnKind(SaveKind kind) {
  setup_.options.kind = kind;
  GetEdit(ids::kPause).Enable(kind == SaveKind::Wav);
}

void CSaveSetupDlg::OnPauseEdited() {
  setup_.options.pauseSeconds = GetEdit(ids::kPause).Unsigned();
  pauseEdited_ = true;
}

}  // namespace bitloom
