#pragma once
// The backend for tests: every control's state in memory, every message box,
// tooltip, posted message and file dialog recorded, and modal dialogs, boxes
// and file dialogs answered from a script the test sets up. The user's
// actions (clicks, typing, scrolling, ...) are calls on the backend.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/services.h"

namespace bitloom::ui::headless {

// One control as the headless window holds it.
struct ControlState {
  const ControlTemplate* tmpl = nullptr;
  Rect geometry;  // dialog client pixels
  bool enabled = true;
  bool focused = false;
  std::string text;
  bool checked = false;
  std::vector<std::string> items;
  int selection = -1;
  std::vector<bool> itemSelected;                // extended selection
  std::vector<std::vector<TextMark>> itemMarks;  // by item; empty: plain
  int horizontalExtent = 0;
  bool listFont = false;
  int topIndex = 0;  // list box: the first line shown
  int scrollMin = 0;
  int scrollMax = 100;
  int scrollPos = 0;
  std::vector<std::uint8_t> image;  // the last DIB shown
  int imageSets = 0;
  std::string tooltip;
};

struct MessageBoxRecord {
  const Dialog* owner = nullptr;
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::Exclamation;
  MessageButtons buttons = MessageButtons::Ok;
};

struct ToolTipRecord {
  int dialogId = 0;
  int controlId = 0;
  std::string text;
};

struct PostRecord {
  const Dialog* target = nullptr;
  unsigned message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

struct SystemMenuItem {
  unsigned command = 0;
  std::string text;  // empty: separator
  bool checkable = false;
  bool checked = false;
};

class HeadlessBackend : public Backend {
 public:
  // The script of a modal dialog runs once its window is set up and the
  // messages posted during set-up are delivered; a dialog still open after it
  // is closed as by the close box.
  using ModalScript = std::function<void(Dialog&)>;

  HeadlessBackend();
  ~HeadlessBackend() override;

  // Backend
  std::unique_ptr<DialogPeer> CreateDialogPeer(Dialog& dialog, const DialogTemplate& tmpl,
                                               Dialog* owner) override;
  MessageResult ShowMessageBox(const MessageBoxOptions& options) override;
  // A save dialog asking to confirm an existing file takes the next overwrite
  // answer; a refusal keeps the dialog open for the next file answer.
  std::optional<std::string> ShowFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& options) override;
  int TextWidthInListFont(std::string_view text) override;
  void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }
  void ExitProcess(int status) override;

  // Scripts. Unscripted boxes answer their first button, file and folder
  // dialogs cancel.
  void AnswerMessageBox(MessageResult answer) { boxAnswers_.push_back(answer); }
  void AnswerFileDialog(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
  void AnswerOverwrite(bool replace) { overwriteAnswers_.push_back(replace); }  // unscripted: yes
  void AnswerFolderDialog(std::optional<std::string> path) { folderAnswers_.push_back(std::move(path)); }
  void ScriptModal(int dialogId, ModalScript script) { modalScripts_[dialogId].push_back(std::move(script)); }

  // What happened.
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<ToolTipRecord> tooltips;
  std::vector<PostRecord> posted;
  std::vector<FileDialogOptions> fileDialogs;
  std::vector<std::string> overwritePrompts;  // the existing files a save dialog asked about
  std::vector<int> modalRuns;                 // dialog template numbers, in the order opened
  std::vector<FolderDialogOptions> folderDialogs;
  std::vector<int> exitStatuses;
  int listCharWidth = 8;
  std::string clipboard;  // the last text copied
  DialogBaseUnits baseUnits;

  // The window of a dialog.
  ControlState& Control(const Dialog& dialog, int id);
  bool HasWindow(const Dialog& dialog) const;
  const std::vector<SystemMenuItem>& SystemMenu(const Dialog& dialog);
  // The right-click menu's own entries.
  const std::vector<SystemMenuItem>& ContextMenu(const Dialog& dialog);
  const IconResource* Icon(const Dialog& dialog);
  std::vector<const ControlState*> Controls(const Dialog& dialog);  // in template order

  // The user's actions. A disabled control ignores them (and they return false).
  bool Click(Dialog& dialog, int id);                  // check boxes and radio buttons toggle first
  bool SelectItem(Dialog& dialog, int id, int index);  // drop-down list or single list box
  bool SetListSelection(Dialog& dialog, int id, const std::vector<int>& selected);  // extended
  bool TypeText(Dialog& dialog, int id, std::string_view text);  // a numeric edit keeps digits only
  bool Scroll(Dialog& dialog, int id, ScrollCode code, int thumbPos = 0);
  int UpDown(Dialog& dialog, int id, int delta);
  bool SelectTab(Dialog& dialog, int id, int index);
  void DoubleClick(Dialog& dialog, Point client);
  // A double click on a line of a list box (index past the end: below the last line).
  void DoubleClickLine(Dialog& dialog, int id, int line);
  // The window's client area takes this size, never below its template's;
  // controls follow their grow flags. Only a resizable dialog changes.
  void Resize(Dialog& dialog, Size client);
  void DropFiles(Dialog& dialog, const std::vector<std::string>& paths);
  void ChooseSystemMenu(Dialog& dialog, unsigned command);
  // The right-click menu: an entry of its own, or of the system menu.
  void ChooseContextMenu(Dialog& dialog, unsigned command);
  // The mouse, in dialog client pixels.
  void Wheel(Dialog& dialog, Point client, int notches, bool shift = false);
  void LeftClick(Dialog& dialog, Point client);
  void LeftDrag(Dialog& dialog, Point from, Point to);
  // A list box of the program's own drawing: a click on a line selects it
  // alone, with Ctrl it toggles, with Shift it extends from the anchor;
  // Ctrl+A selects every line and Ctrl+C asks the dialog to copy.
  bool ClickLine(Dialog& dialog, int id, int line, bool ctrl = false, bool shift = false);
  bool PressCtrlA(Dialog& dialog, int id);
  bool PressCtrlC(Dialog& dialog, int id);
  void PressEscape(Dialog& dialog);
  void PressEnter(Dialog& dialog);  // the default button, when enabled
  void CloseBox(Dialog& dialog);
  // Delivers the posted messages, also those posted while delivering.
  void PumpMessages();

 private:
  class Window;
  class ControlImpl;
  friend class Window;
  Window& WindowOf(const Dialog& dialog);
  void Forget(Window* window);

  std::map<const Dialog*, Window*> windows_;
  struct Queued {
    Dialog* target;
    PostRecord record;
  };
  std::deque<Queued> queue_;
  std::deque<MessageResult> boxAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<bool> overwriteAnswers_;
  std::deque<std::optional<std::string>> folderAnswers_;
  std::map<int, std::deque<ModalScript>> modalScripts_;
};

// Installs a fresh headless backend and returns it (owned by the service slot).
HeadlessBackend& InstallHeadless();

}  // namespace bitloom::ui::headless
