// The main window's saving side: the save driver and the rename dialog.

#include <filesystem>
#include <system_error>

#include "base/native_path.h"
#include "res/resources.h"
#include "save/clean_wav.h"
#include "save/save_output.h"
#include "ui/services.h"
#include "window/rename_dlg.h"
#include "window/save_setup_dlg.h"
#include "window/tape_dlg.h"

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

// The folder part of a path, absolute where the path is; empty for none.
// Both are UTF-8 text, whatever the system's own code page.
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  const std::filesystem::path native = NativePath(path);
  const std::filesystem::path absolute = std::filesystem::absolute(native, ec);
  return Utf8Path((ec ? native : absolute).parent_path());
}

}  // namespace

void CTapeDlg::OnSave() {
  const int shown = GetComboBox(ids::kFileSelector).Selection();
  const std::optional<SaveSetup> setup = CSaveSetupDlg::Show(*this, fileList_.files, shown);
  if (!setup) return;
  save_.saveOptions = setup->options;

  std::size_t n = 0;
  for (TapeFile* f = fileList_.files.head(); f; f = f->next.get(), ++n)
    f->selected = n < setup->selected.size() && setup->selected[n] ? 1 : 0;
  const TapeFile* first = fileList_.files.head();
  while (first && !first->selected) first = first->next.get();
  if (!first) return;
  const SaveKind kind = save_.saveOptions.kind;

  // The platform's save dialog: a name field with the proposal, the filter of
  // the chosen kind, and a question before an existing file is replaced.
  ui::FileDialogOptions ask;
  ask.owner = this;
  ask.title = kSaveDialogTitle;
  ask.filters = SaveFilters();
  ask.filterIndex = kind == SaveKind::Wav ? 1 : 0;
  ask.initialName = ProposeSaveName(*first, kind);
  // Where the last save of this run went, else beside the recording.
  ask.initialDirectory = save_.lastFolder.empty() ? FolderOf(rec_.wavPath) : save_.lastFolder;
  ask.mustExist = false;
  ask.hideReadOnly = true;
  ask.confirmOverwrite = true;
  const std::optional<std::string> path = ui::ShowSaveFileDialog(ask);
  if (!path || path->empty()) return;

  if (auto failure = WriteSave(fileList_.files, kind, save_.saveOptions.pauseSeconds, *path)) {
    ui::ShowMessage(*failure, this);
    return;
  }
  save_.wavOutPos =
      kind == SaveKind::Wav
          ? static_cast<std::uint32_t>(CleanWavSize(fileList_.files, save_.saveOptions.pauseSeconds) -
                                       kCleanWavHeaderBytes)
          : 0;
  save_.lastFolder = FolderOf(*path);
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(NativePath(*path), ec);
  ui::ShowMessage(SavedMessage(fileList_.files, kind, ec ? 0 : bytes, *path), this);
}

void CTapeDlg::OnRename() {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  const int n = selector.Selection();
  TapeFile* file = n >= 0 ? fileList_.files.Nth(static_cast<std::size_t>(n)) : nullptr;
  if (!file) return;

  const std::string current = selector.Text().substr(0, kMaxPathLength);
  const std::optional<std::string> name = CRenameDlg::Show(*this, current);
  if (!name) return;

  // The record holds fewer characters than the dialog delivers; the entry
  // shows exactly what the record holds.
  file->SetName(*name);
  selector.Insert(n, file->name);
  selector.Delete(n + 1);
  selector.Select(n);
}

}  // namespace bitloom
