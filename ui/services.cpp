/*
 * Holds the single installed backend and passes the free service calls on to it, so callers need
 * no backend object of their own. The forwarding calls reach it through CurrentBackend, so a
 * backend has to be installed before the first of them. The file search and the default-extension
 * rule at the end need no backend: one reads the directory itself, the other works on strings
 * alone.
 */
#include "ui/services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/native_path.h"
#include "base/path_name.h"
#include "base/wildcard_match.h"

namespace bitloom::ui {
namespace {

std::unique_ptr<Backend>& Slot() {
  // A function-local static is built on first use, so the slot is ready even for a call made while
  // other globals are still being set up.
  static std::unique_ptr<Backend> backend;
  return backend;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(NativePath(path), ec);
}

}  // namespace

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
  // The old backend leaves the slot before the new one enters and then belongs to the caller; a
  // caller that drops the result destroys it.
  std::unique_ptr<Backend> previous = std::move(Slot());
  Slot() = std::move(backend);
  return previous;
}

bool HasBackend() { return Slot() != nullptr; }

Backend& CurrentBackend() {
  if (!Slot()) {
    std::fputs("no user-interface backend installed\n", stderr);
    std::abort();
  }
  return *Slot();
}

MessageResult ShowMessageBox(const MessageBoxOptions& options) {
  return CurrentBackend().ShowMessageBox(options);
}

MessageResult ShowMessage(const UserMessage& message, const Dialog* owner) {
  MessageBoxOptions options;
  options.owner = owner;
  options.text = message.text;
  options.title = message.title;
  options.icon = message.icon;
  return ShowMessageBox(options);
}

std::optional<std::string> ShowOpenFileDialog(FileDialogOptions options) {
  options.mode = FileDialogMode::Open;
  return CurrentBackend().ShowFileDialog(options);
}

std::optional<std::string> ShowSaveFileDialog(FileDialogOptions options) {
  options.mode = FileDialogMode::Save;
  return CurrentBackend().ShowFileDialog(options);
}

std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& options) {
  return CurrentBackend().ShowFolderDialog(options);
}

void SetClipboardText(std::string_view text) { CurrentBackend().SetClipboardText(text); }

int TextWidthInListFont(std::string_view text) { return CurrentBackend().TextWidthInListFont(text); }

void ExitProcess(int status) { CurrentBackend().ExitProcess(status); }

std::optional<FoundFile> FindFirstFile(std::string_view pattern) {
  const std::string dir(DirectoryPart(pattern));
  const std::string_view namePattern = NamePart(pattern);
  if (namePattern.empty()) return std::nullopt;
  const bool wild = namePattern.find_first_of("*?") != std::string_view::npos;
#ifdef _WIN32
  // The file system ignores case: the search below gives the name as it is
  // spelled there, as it does for a pattern.
  (void)wild;
#else
  // An exact spelling wins over the sorted search: with "A.WAV" and "a.wav" both present, asking
  // for "a.wav" would otherwise give "A.WAV", which sorts first.
  if (!wild && IsRegularFile(std::string(pattern))) {
    return FoundFile{std::string(pattern), std::string(namePattern)};
  }
#endif

  // Backslashes are separators only where the platform says so; on POSIX the
  // directory is opened with forward slashes.
  std::string openDir = dir.empty() ? std::string(".") : dir;
#ifndef _WIN32
  std::replace(openDir.begin(), openDir.end(), '\\', '/');
#endif
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(NativePath(openDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = Utf8Path(it->path().filename());
    if (WildcardMatch(namePattern, name)) names.push_back(std::move(name));
  }
  // The directory iterator promises no order, so sorting is what makes the first match the same on
  // each run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (IsRegularFile(openDir + "/" + name)) {
      // Without a directory part the name is returned bare, not with the "." that was opened for
      // the search.
      return FoundFile{dir.empty() ? name : openDir + name, name};
    }
  }
  return std::nullopt;
}

std::string WithDefaultExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  if (extension.empty()) return result;
  const std::string_view name = NamePart(path);
  // Any dot in the name counts as an extension: "take" with "wav" becomes "take.wav", while
  // "take.1" stays as it is.
  if (name.empty() || name.find('.') != std::string_view::npos) return result;
  result += '.';
  result += extension;
  return result;
}

}  // namespace bitloom::ui
