// The main window's saving side: the save driver and the rename dialog.

#include "app/tape_dlg.h"
#include "res/resources.h"
#include "save/clean_wav.h"
#include "save/rename_dlg.h"
#include "save/save_output.h"
#include "save/save_setup_dlg.h"
#include "ui/services.h"

namespace bitloom {
namespace {

namespace ids = res::tape;

constexpr const char* kSaveDialogTitle = "Open (file to save to)";

std::vector<ui::FileFilter> SaveFilters() {
  return {
      {"emulator cassette file (*.cas)", "*.CAS"},
      {"audio file (*.wav)", "*.WAV"},
      {"any file (*.*)", "*.*"},
  };
}

}  // namespace

// Marks the shown file in the list by counting nodes, so the selector and the list must keep the
// same order. The flags and saveOptions are read back only after the setup dialog returns OK.
void CTapeDlg::OnSave() {
  const int shown = GetComboBox(ids::kFileSelector).Selection();
  int n = 0;
  // With no selection (-1) nothing matches and each flag is cleared.
  for (TapeFile* f = fileList.files.head(); f; f = f->next.get(), ++n) f->selected = n == shown ? 1 : 0;

  CSaveSetupDlg setup(*this);
  if (setup.RunModal() != ui::kIdOk) return;

  const TapeFile* first = fileList.files.head();
  while (first && !first->selected) first = first->next.get();
  if (!first) return;
  // 0 gives a CAS file and any other value a WAV.
  const SaveKind kind = save.saveOptions.kind == 0 ? SaveKind::Cas : SaveKind::Wav;

  ui::FileDialogOptions ask;
  ask.owner = this;
  ask.title = kSaveDialogTitle;
  ask.filters = SaveFilters();
  ask.filterIndex = 0;  // also for a WAV
  ask.initialName = ProposeSaveName(*first, kind);
  ask.mustExist = false;
  ask.hideReadOnly = true;
  const std::optional<std::string> path = ui::ShowOpenFileDialog(ask);
  if (!path || path->empty()) return;

  if (auto failure = WriteSave(fileList.files, kind, save.saveOptions.pauseSeconds, *path)) {
    ui::ShowMessage(*failure, this);
    return;
  }
  // Reached only after a successful write, so a failed save keeps the previous value. For a WAV it
  // is the byte count after the header.
  save.wavOutPos =
      kind == SaveKind::Wav
          ? static_cast<std::uint32_t>(CleanWavSize(fileList.files, save.saveOptions.pauseSeconds) -
                                       kCleanWavHeaderBytes)
          : 0;
}

void CTapeDlg::OnRename() {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  const int n = selector.Selection();
  TapeFile* file = n >= 0 ? fileList.files.Nth(static_cast<std::size_t>(n)) : nullptr;
  if (!file) return;

  // renameTo is cleared next because the dialog's result is judged by it alone: a name left from
  // an earlier rename would otherwise be applied again.
  save.renameFrom = selector.Text().substr(0, kMaxSavePath);
  save.renameTo.clear();
  CRenameDlg dlg(*this);
  dlg.RunModal();  // only renameTo counts
  if (save.renameTo.empty()) return;

  // The record holds fewer characters than the dialog delivers; the entry
  // shows exactly what the record holds.
  file->SetName(save.renameTo);
  // The new entry goes in before the old one is removed. With n = 2, the old text moves to 3, is
  // deleted there, and index 2 still matches the third file.
  selector.Insert(n, file->name);
  selector.Delete(n + 1);
  selector.Select(n);
}

}  // namespace bitloom
