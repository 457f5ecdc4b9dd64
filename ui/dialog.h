#pragma once
// A dialog built from a template: the base of every window of the program.
// The backend creates the window and its controls, then calls OnInitDialog;
// user actions arrive through the Dispatch* calls and reach the handlers the
// dialog has bound, or the virtual operations below.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"
#include "ui/image.h"

namespace bitloom::ui {

// Button numbers with a meaning of their own, and the results of RunModal.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// The first number of the window's private messages.
inline constexpr unsigned kUserMessage = 0x0400;

enum class ScrollCode {
  LineLeft,
  LineRight,
  PageLeft,
  PageRight,
  ThumbPosition,  // the thumb was let go at a position
  ThumbTrack,     // the thumb is being dragged
  Left,
  Right,
  EndScroll,  // follows every line and page step and the thumb's release
};

class Dialog;

// A dialog's window in a backend.
class DialogPeer {
 public:
  virtual ~DialogPeer() = default;
  virtual ControlPeer* FindControl(int id) = 0;
  virtual void SetTitle(std::string_view text) = 0;
  virtual std::string Title() const = 0;
  virtual void SetIcon(const IconResource& icon) = 0;
  virtual bool HasSystemMenu() const = 0;
  // An empty text appends a separator.
  virtual void AppendSystemMenuItem(unsigned command, std::string_view text) = 0;
  // Makes an appended item a check item, checked or not.
  virtual void CheckSystemMenuItem(unsigned command, bool checked) = 0;
  // The right-click menu's own entries, above the system menu's.
  virtual void AppendContextMenuItem(unsigned command, std::string_view text) {
    (void)command;
    (void)text;
  }
  // Delivered later, from the message loop, to the dialog's DispatchMessage.
  virtual void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // Runs until EndModal; returns its result at once when EndModal came first.
  virtual int RunModalLoop() = 0;
  // Shows a window made without a loop of its own beside its owner, which
  // stays usable.
  virtual void ShowModeless() {}
  virtual void EndModal(int result) = 0;
  virtual Size ClientSize() const = 0;
};

class Dialog {
 public:
  explicit Dialog(const DialogTemplate& tmpl, Dialog* owner = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the window, runs OnInitDialog, runs until EndDialog, then
  // DestroyWindow. Returns the result given to EndDialog.
  int RunModal();
  // Creates the window and runs OnInitDialog, without a loop of its own.
  bool Create();
  // Create, then shows the window beside its owner; DestroyWindow closes it.
  bool CreateModeless();
  void EndDialog(int result);
  bool IsWindow() const { return peer_ != nullptr; }
  bool InModalLoop() const { return inModalLoop_; }

  // Overridable operations, as the window code names them.
  virtual bool OnInitDialog();
  virtual void DoDataExchange() {}
  virtual void OnOK();
  virtual void OnCancel();
  // Destroys the window and its controls.
  virtual bool DestroyWindow();
  // The mouse over the window, in dialog client pixels (also over a control
  // that does not take them itself): the wheel turned by notches (positive:
  // away from the user), a click of the left button that did not move, and a
  // drag with it held, from one point to the next.
  virtual void OnMouseWheel(Point client, int notches, bool shift);
  virtual void OnLeftClick(Point client);
  virtual void OnLeftDrag(Point from, Point to);
  virtual void OnSysCommand(unsigned command, std::intptr_t param);
  // A double click of the left button, in dialog client pixels (also when it
  // lies on a control).
  virtual void OnDoubleClick(Point client);
  virtual void OnDropFiles(const std::vector<std::string>& paths);

  // The window.
  void SetWindowText(std::string_view text);
  std::string GetWindowText() const;
  void SetIcon(const IconResource& icon);
  bool HasSystemMenu() const;
  void AppendSystemMenuItem(unsigned command, std::string_view text);
  void CheckSystemMenuItem(unsigned command, bool checked);
  // An entry of the window's right-click menu only, above the system menu's;
  // choosing it reaches OnSysCommand with its command.
  void AppendContextMenuItem(unsigned command, std::string_view text);
  void PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  void GotoControl(int id);
  Size ClientSize() const;

  // Controls by number; a number the template lacks, or of another kind, is
  // a programming error and stops the program with a message.
  Button GetButton(int id) { return Button(Peer(id, ControlKind::PushButton)); }
  CheckBox GetCheckBox(int id) { return CheckBox(Peer(id, ControlKind::CheckBox)); }
  RadioButton GetRadioButton(int id) { return RadioButton(Peer(id, ControlKind::RadioButton)); }
  ComboBox GetComboBox(int id) { return ComboBox(Peer(id, ControlKind::DropDownList)); }
  ListBox GetListBox(int id) { return ListBox(Peer(id, ControlKind::ListBox)); }
  TabControl GetTabControl(int id) { return TabControl(Peer(id, ControlKind::TabControl)); }
  ScrollBar GetScrollBar(int id) { return ScrollBar(Peer(id, ControlKind::HScrollBar)); }
  UpDown GetUpDown(int id) { return UpDown(Peer(id, ControlKind::UpDown)); }
  Edit GetEdit(int id) { return Edit(Peer(id, ControlKind::Edit)); }
  StaticText GetStaticText(int id) { return StaticText(Peer(id, ControlKind::StaticText)); }
  StaticBitmap GetStaticBitmap(int id) { return StaticBitmap(Peer(id, ControlKind::StaticBitmap)); }
  Control GetControl(int id);

  // Handlers. A click on 1 or 2 with no handler of its own runs OnOK or
  // OnCancel; Escape and the close box count as a click on 2.
  void BindClick(int id, std::function<void()> handler) { clicks_[id] = std::move(handler); }
  void BindSelChange(int id, std::function<void()> handler) { selChanges_[id] = std::move(handler); }
  // Only the user's edits notify; SetText does not.
  void BindEditChange(int id, std::function<void()> handler) { editChanges_[id] = std::move(handler); }
  void BindScroll(int id, std::function<void(ScrollCode, int)> handler) { scrolls_[id] = std::move(handler); }
  // The delta is +1 for the lower arrow (the next entry), -1 for the upper.
  void BindUpDown(int id, std::function<int(int)> handler) { upDowns_[id] = std::move(handler); }
  void BindTabChange(int id, std::function<int()> handler) { tabChanges_[id] = std::move(handler); }
  // A double click on a line of a list box, by the line's index (it also
  // reaches OnDoubleClick as a point).
  void BindLineDoubleClick(int id, std::function<void(int)> handler) { lineClicks_[id] = std::move(handler); }
  // Ctrl+C in a list box, with the lines to copy selected.
  void BindCopy(int id, std::function<void()> handler) { copies_[id] = std::move(handler); }
  void BindMessage(unsigned message, std::function<void(std::uintptr_t, std::intptr_t)> handler) {
    messages_[message] = std::move(handler);
  }

  // Entry points for the backends.
  void DispatchClick(int id);
  void DispatchSelChange(int id);
  void DispatchEditChange(int id);
  void DispatchScroll(int id, ScrollCode code, int thumbPos);
  int DispatchUpDown(int id, int delta);
  int DispatchTabChange(int id);
  void DispatchLineDoubleClick(int id, int line);
  void DispatchMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  void DispatchSysCommand(unsigned command, std::intptr_t param) { OnSysCommand(command, param); }
  void DispatchDoubleClick(Point client) { OnDoubleClick(client); }
  void DispatchMouseWheel(Point client, int notches, bool shift) { OnMouseWheel(client, notches, shift); }
  void DispatchLeftClick(Point client) { OnLeftClick(client); }
  void DispatchLeftDrag(Point from, Point to) { OnLeftDrag(from, to); }
  void DispatchCopy(int id);
  void DispatchDropFiles(const std::vector<std::string>& paths) { OnDropFiles(paths); }

  const DialogTemplate& Template() const { return template_; }
  Dialog* Owner() const { return owner_; }
  DialogPeer* peer() const { return peer_.get(); }

 private:
  ControlPeer* Peer(int id, ControlKind kind);

  const DialogTemplate& template_;
  Dialog* owner_;
  std::unique_ptr<DialogPeer> peer_;
  bool inModalLoop_ = false;
  std::map<int, std::function<void()>> clicks_;
  std::map<int, std::function<void()>> selChanges_;
  std::map<int, std::function<void()>> editChanges_;
  std::map<int, std::function<void(ScrollCode, int)>> scrolls_;
  std::map<int, std::function<int(int)>> upDowns_;
  std::map<int, std::function<int()>> tabChanges_;
  std::map<int, std::function<void(int)>> lineClicks_;
  std::map<int, std::function<void()>> copies_;
  std::map<unsigned, std::function<void(std::uintptr_t, std::intptr_t)>> messages_;
};

}  // namespace bitloom::ui
