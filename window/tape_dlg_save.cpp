// The main window's saving side: the save driver and the rename dialog.

#include <filesystem>
#include <system_error>

#include "base/ascii_case.h"
#include "base/native_path.h"
#include "content/tape_summary.h"
#include "res/resources.h"
#include "save/clean_wav.h"
#include "save/file_export.h"
#include "save/save_output.h"
#include "ui/services.h"
#include "window/load_flow.h"
#include "window/rename_dlg.h"
#include "window/replace_dlg.h"
#include "window/save_setup_dlg.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {

namespace ids = res::tape;

constexpr const char* kSaveDialogTitle = "Open (file to save to)";
constexpr const char* kFolderDialogTitle = "Folder to save the files in";

ui::FileFilter KindFilter(const ExportKind& kind) {
  const std::string pattern = AsciiUpper(std::string("*") + kind.extension);
  return {std::string(kind.fileType) + " (*" + kind.extension + ")", pattern};
}

// The kinds that put files together offer each other's types too, the chosen
// kind's in effect; a per-file kind offers its own.
std::vector<ui::FileFilter> SaveFilters(SaveKind kind, int& chosen) {
  std::vector<ui::FileFilter> filters;
  const ExportKind& own = ExportKindOf(kind);
  chosen = 0;
  for (const ExportKind& row : ExportKinds()) {
    if (row.kind != kind && (own.perFile || row.perFile)) continue;
    if (row.kind == kind) chosen = static_cast<int>(filters.size());
    filters.push_back(KindFilter(row));
  }
  filters.push_back({"any file (*.*)", "*.*"});
  return filters;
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
  const SaveOptions& options = save_.saveOptions;

  std::vector<TapeFile*> chosen;
  std::size_t n = 0;
  for (TapeFile* f = fileList_.files.head(); f; f = f->next.get(), ++n) {
    f->selected = n < setup->selected.size() && setup->selected[n] ? 1 : 0;
    if (f->selected) chosen.push_back(f);
  }
  if (chosen.empty()) return;
  if (OneOutputPerFile(options.kind) && chosen.size() > 1) {
    SaveIntoFolder(chosen);
    return;
  }

  // The platform's save dialog: a name field with the proposal, the filter of
  // the chosen kind, and a question before an existing file is replaced.
  ui::FileDialogOptions ask;
  ask.owner = this;
  ask.title = kSaveDialogTitle;
  ask.filters = SaveFilters(options.kind, ask.filterIndex);
  ask.initialName = ProposeSaveName(*chosen.front(), options);
  // Where the last save of this run went, else beside the recording.
  ask.initialDirectory = save_.lastFolder.empty() ? FolderOf(rec_.wavPath) : save_.lastFolder;
  ask.mustExist = false;
  ask.hideReadOnly = true;
  ask.confirmOverwrite = true;
  const std::optional<std::string> path = ui::ShowSaveFileDialog(ask);
  if (!path || path->empty()) return;

  const std::optional<UserMessage> failure = OneOutputPerFile(options.kind)
                                                 ? WriteFileExport(*chosen.front(), options, *path)
                                                 : WriteSave(fileList_.files, options, *path);
  if (failure) {
    ui::ShowMessage(*failure, this);
    return;
  }
  save_.wavOutPos = options.kind == SaveKind::Wav
                        ? static_cast<std::uint32_t>(SaveWavSamples(fileList_.files, options))
                        : 0;
  save_.lastFolder = FolderOf(*path);
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(NativePath(*path), ec);
  UserMessage saved = SavedMessage(fileList_.files, options.kind, ec ? 0 : bytes, *path);
  if (options.speed && !OneOutputPerFile(options.kind)) {
    // Level I files among the chosen went out as they are: the box says so.
    const std::string kept =
        KeptAtOwnSpeedNote(std::vector<const TapeFile*>(chosen.begin(), chosen.end()), *options.speed);
    if (!kept.empty()) saved.text += "\n" + kept;
  }
  ui::ShowMessage(saved, this);
}

void CTapeDlg::SaveIntoFolder(const std::vector<TapeFile*>& chosen) {
  ui::FolderDialogOptions ask;
  ask.owner = this;
  ask.title = kFolderDialogTitle;
  ask.initialFolder = save_.lastFolder.empty() ? FolderOf(rec_.wavPath) : save_.lastFolder;
  const std::optional<std::string> folder = ui::ShowFolderDialog(ask);
  if (!folder || folder->empty()) return;

  const std::vector<std::string> names =
      ProposeFolderNames(std::vector<const TapeFile*>(chosen.begin(), chosen.end()), save_.saveOptions);
  std::size_t written = 0, kept = 0;
  std::optional<bool> replaceEvery;  // "Yes to all" or "No to all" answered
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const std::string path = Utf8Path(NativePath(*folder) / NativePath(names[i]));
    std::error_code ec;
    if (std::filesystem::exists(NativePath(path), ec)) {
      bool replace = replaceEvery.value_or(false);
      if (!replaceEvery) {
        const ReplaceAnswer answer = CReplaceDlg::Ask(*this, names[i]);
        if (answer == ReplaceAnswer::Cancel) {
          // Nothing more is written; what was says so, if anything was.
          if (written == 0) return;
          break;
        }
        replace = answer == ReplaceAnswer::Yes || answer == ReplaceAnswer::YesToAll;
        if (answer == ReplaceAnswer::YesToAll || answer == ReplaceAnswer::NoToAll) replaceEvery = replace;
      }
      if (!replace) {
        ++kept;
        continue;
      }
    }
    if (auto failure = WriteFileExport(*chosen[i], save_.saveOptions, path)) {
      ui::ShowMessage(*failure, this);
      return;
    }
    ++written;
  }
  save_.lastFolder = *folder;
  ui::ShowMessage(FolderSavedMessage(save_.saveOptions.kind, written, kept, *folder), this);
}

void CTapeDlg::OnRename() {
  ui::ComboBox selector = GetComboBox(ids::kFileSelector);
  const int n = selector.Selection();
  TapeFile* file = n >= 0 ? fileList_.files.Nth(static_cast<std::size_t>(n)) : nullptr;
  if (!file) return;

  // The name alone: the entry also shows what the tape holds.
  const std::string current = file->name.substr(0, kMaxPathLength);
  const std::optional<std::string> name = CRenameDlg::Show(*this, current);
  if (!name) return;

  // The record holds fewer characters than the dialog delivers; the entry
  // shows exactly what the record holds.
  file->SetName(*name);
  selector.Insert(n, SelectorEntry(file->name, TapeSummaryText(SummariseTape(*file))));
  selector.Delete(n + 1);
  selector.Select(n);
}

}  // namespace bitloom
