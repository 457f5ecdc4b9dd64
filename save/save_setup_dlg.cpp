/*
 * Runs the save setup dialog, where the user picks files, CAS or WAV, and the pause between files.
 * The handlers write each change straight into the files' selected flags and the owner's
 * saveOptions. OnSelectionChange also proposes a pause when the selected files mix speeds, until
 * the user edits that field.
 */
#include "save/save_setup_dlg.h"

#include "app/tape_dlg.h"
#include "res/resources.h"

namespace bitloom {
namespace {

namespace ids = res::save_setup;

constexpr std::uint32_t kKindCas = 0;
constexpr std::uint32_t kKindWav = 7;
// Files of different speeds need a gap between them: a real machine has to
// be switched to the other speed before the next one starts.
constexpr std::uint32_t kMixedSpeedPause = 2;

}  // namespace

CSaveSetupDlg::CSaveSetupDlg(CTapeDlg& owner)
    : ui::Dialog(res::SaveSetupDialogTemplate(), &owner), owner_(owner), files_(owner.fileList.files) {}

bool CSaveSetupDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Has to be set before OnSelectionChange runs below, which may write the pause through it.
  options_ = &owner_.save.saveOptions;
  pauseEdited_ = false;
  mixedSpeeds_ = false;

  ui::ListBox list = GetListBox(ids::kFileList);
  // Entries are added in list order, and OnSelectionChange relies on that to match entry numbers
  // to files.
  for (const TapeFile* f = files_.head(); f; f = f->next.get()) {
    const int entry = list.Add(f->name);
    list.SetSelected(entry, f->selected != 0);
  }
  OnSelectionChange();

  for (const res::ToolTipEntry& tip : res::SaveSetupToolTips())
    ui::AddToolTip(GetControl(tip.control), tip.text);

  GetCheckBox(ids::kTrs80Text).SetCheck(true);
  GetRadioButton(ids::kKindCas).SetCheck(true);
  options_->kind = kKindCas;

  GetEdit(ids::kPause).SetText("0");
  options_->pauseSeconds = 0;
  pauseEdited_ = false;
  mixedSpeeds_ = false;

  BindSelChange(ids::kFileList, [this] { OnSelectionChange(); });
  BindClick(ids::kKindCas, [this] { OnKind(false); });
  BindClick(ids::kKindWav, [this] { OnKind(true); });
  BindEditChange(ids::kPause, [this] { OnPauseEdited(); });
  return true;
}

void CSaveSetupDlg::OnSelectionChange() {
  ui::ListBox list = GetListBox(ids::kFileList);
  int selectedCount = 0;
  bool speedSeen[3] = {false, false, false};
  int entry = 0;
  for (TapeFile* f = files_.head(); f; f = f->next.get(), ++entry) {
    f->selected = list.IsSelected(entry) ? 1 : 0;
    if (!f->selected) continue;
    ++selectedCount;
    // The test keeps a speed value beyond HI from indexing past the three flags; such a file still
    // counts as selected.
    if (f->speed <= HI) speedSeen[f->speed] = true;
  }
  const int speeds = int{speedSeen[L1]} + int{speedSeen[L2]} + int{speedSeen[HI]};
  const bool mixed = speeds >= 2;
  const bool wasMixed = mixedSpeeds_;
  mixedSpeeds_ = mixed;

  // Once the user has typed a pause it is theirs until the dialog closes.
  if (!pauseEdited_) {
    ui::Edit pause = GetEdit(ids::kPause);
    const std::uint32_t shown = pause.Unsigned();
    // Acts only when the mix changes, and only on a value it would have proposed itself. Adding an
    // L2 file to an L1 selection turns 0 into 2, and removing it turns 2 back into 0; any other
    // number shown is left alone.
    if (mixed && !wasMixed && shown == 0) {
      pause.SetText(std::to_string(kMixedSpeedPause));
      options_->pauseSeconds = kMixedSpeedPause;
    } else if (!mixed && wasMixed && shown == kMixedSpeedPause) {
      pause.SetText("0");
      options_->pauseSeconds = 0;
    }
  }
  GetButton(ids::kSave).Enable(selectedCount > 0);
}

void CSaveSetupDlg::OnKind(bool wav) {
  options_->kind = wav ? kKindWav : kKindCas;
  // The pause applies only to a WAV. Choosing CAS disables the field but keeps its number for a
  // switch back.
  GetEdit(ids::kPause).Enable(wav);
}

void CSaveSetupDlg::OnPauseEdited() {
  options_->pauseSeconds = GetEdit(ids::kPause).Unsigned();
  // Typing the proposed number again counts as an edit too, so later selection changes leave the
  // pause alone.
  pauseEdited_ = true;
}

}  // namespace bitloom
