#pragma once
// The platform's services as plain calls: message boxes, the open-file
// dialog, the folder dialog, the directory search, text measuring, process exit. One backend is
// installed at start-up (the window program installs the wx one, tests the
// headless one); calling a service with none installed stops the program
// with a message rather than quietly answering nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/user_message.h"
#include "ui/dialog.h"

namespace bitloom::ui {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

struct MessageBoxOptions {
  const Dialog* owner = nullptr;  // none: a box of its own
  std::string text;               // "\n" breaks lines
  std::string title;
  MessageIcon icon = MessageIcon::Exclamation;
  MessageButtons buttons = MessageButtons::Ok;
};

struct FileFilter {
  std::string description;  // "Audio file (*.wav)"
  std::string pattern;      // "*.WAV"; several separated by ';'
};

enum class FileDialogMode { Open, Save };

struct FileDialogOptions {
  const Dialog* owner = nullptr;
  FileDialogMode mode = FileDialogMode::Open;  // Save: a name field, and the file need not exist
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 0;            // the filter in effect at first
  std::string initialName;        // may hold a directory part
  std::string initialDirectory;   // where the dialog starts when the name has no directory part
  std::string defaultExtension;   // without the dot; added to a name typed without one
  bool mustExist = false;         // the chosen file has to exist
  bool hideReadOnly = false;      // no read-only check box
  bool confirmOverwrite = false;  // Save: ask before an existing file is chosen
};

struct FolderDialogOptions {
  const Dialog* owner = nullptr;
  std::string title;
  std::string initialFolder;  // empty: the current folder
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<DialogPeer> CreateDialogPeer(Dialog& dialog, const DialogTemplate& tmpl,
                                                       Dialog* owner) = 0;
  virtual MessageResult ShowMessageBox(const MessageBoxOptions& options) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::string> ShowFileDialog(const FileDialogOptions& options) = 0;
  // The chosen folder (which exists), or nothing when the user cancels.
  virtual std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& options) = 0;
  virtual int TextWidthInListFont(std::string_view text) = 0;
  // Puts text on the system's clipboard, in the window's 8-bit text as every
  // text here ("\n" between lines).
  virtual void SetClipboardText(std::string_view text) = 0;
  virtual void ExitProcess(int status) = 0;
};

// Installs the backend every later call uses; returns the previous one.
std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();
bool HasBackend();

MessageResult ShowMessageBox(const MessageBoxOptions& options);
MessageResult ShowMessage(const UserMessage& message, const Dialog* owner = nullptr);
// The platform's file dialogs; each sets the mode itself.
std::optional<std::string> ShowOpenFileDialog(FileDialogOptions options);
std::optional<std::string> ShowSaveFileDialog(FileDialogOptions options);
std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& options);
void SetClipboardText(std::string_view text);
// Pixel width of a text in the fixed-pitch list font.
int TextWidthInListFont(std::string_view text);
// Ends the process with this status at once, releasing nothing. (The headless
// backend records the status and returns, so the caller must return too.)
void ExitProcess(int status);

struct FoundFile {
  std::string path;  // the directory part of the pattern and the name found
  std::string name;  // as the file system spells it
};

// Looks a name or a pattern ('*' any run of characters, '?' any one; the
// directory part has none) up in its directory: the first matching regular
// file in byte order of the names. A name without wildcards that exists as
// spelled is found directly; otherwise letters match regardless of case, as
// the platform the tapes come from does.
std::optional<FoundFile> FindFirstFile(std::string_view pattern);

// The name with "." and the extension added when the name has none (a dot in
// the directory part does not count).
std::string WithDefaultExtension(std::string_view path, std::string_view extension);

}  // namespace bitloom::ui
