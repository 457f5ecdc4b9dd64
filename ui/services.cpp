#include "ui/services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/wildcard_match.h"

namespace bitloom::ui {
namespace {

std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

std::size_t NameStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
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

std::optional<std::string> ShowOpenFileDialog(const FileDialogOptions& options) {
  return CurrentBackend().ShowOpenFileDialog(options);
}

int TextWidthInListFont(std::string_view text) { return CurrentBackend().TextWidthInListFont(text); }

void ExitProcess(int status) { CurrentBackend().ExitProcess(status); }

std::optional<std::string> FindFirstFile(std::string_view pattern) {
  namespace fs = std::filesystem;
  const std::size_t nameAt = NameStart(pattern);
  const std::string_view namePattern = pattern.substr(nameAt);
  if (namePattern.empty()) return std::nullopt;
  const std::string dir(pattern.substr(0, nameAt));
  std::error_code ec;
  if (namePattern.find_first_of("*?") == std::string_view::npos) {
    if (fs::is_regular_file(fs::path(std::string(pattern)), ec)) return std::string(namePattern);
    return std::nullopt;
  }
  std::optional<std::string> first;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (WildcardMatch(namePattern, name) && (!first || name < *first)) first = std::move(name);
  }
  return first;
}

std::string WithDefaultExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  if (extension.empty()) return result;
  const std::string_view name = path.substr(NameStart(path));
  if (name.empty() || name.find('.') != std::string_view::npos) return result;
  result += '.';
  result += extension;
  return result;
}

}  // namespace bitloom::ui
