// The Win32 backend: dialogs made by the dialog manager from templates built
// in memory, a modal loop of our own around them, and the system's message
// boxes and file dialogs.

#include "ui/win32/win32_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ui/services.h"
#include "ui/win32/win32_support.h"

#include <shlobj.h>

namespace bitloom::ui::win32 {
namespace {

// The dialog manager's own messages sit at the start of the private range.
constexpr UINT kFirstPostedMessage = WM_USER + 3;

class Win32DialogPeer;

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// One dialog window and its controls. The constructor creates the window, wraps its controls and
// records the template's layout. After that DialogProc hands window messages to Handle, which
// passes them to the control concerned or to the dialog's Dispatch calls. In a modal run,
// RunModalLoop first offers each message to OwnKey and OwnMouse, because the dialog manager or the
// focused control would otherwise take it.
class Win32DialogPeer : public DialogPeer {
 public:
  Win32DialogPeer(Dialog& dialog, const DialogTemplate& tmpl, Dialog* owner) : dialog_(dialog), tmpl_(tmpl) {
    const std::vector<std::uint8_t> bytes = BuildDialogTemplate(tmpl);
    // Messages already arrive during this call, before hwnd_ is set and while controls_ and
    // growing_ are empty, so Handle has to cope with a peer that is only partly set up.
    hwnd_ =
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                   WindowOf(owner), DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return;
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const ControlTemplate& c = tmpl.controls[i];
      HWND control = GetDlgItem(hwnd_, WindowId(c, i));
      if (!control) continue;
      controls_.push_back(MakeControl(dialog_, c, control));
      // A control made later lies under one made earlier; frames (group
      // boxes, the tab control) go under everything, so that what they
      // enclose shows whatever the template's order.
      if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::TabControl)
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    title_ = tmpl.caption;
    // The template's arrangement, kept for growing from when the window is resized.
    RECT client{};
    GetClientRect(hwnd_, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    templateClient_ = {client.right, client.bottom};
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    // The outer size, frame and caption included, because WM_GETMINMAXINFO sets its limits for the
    // whole window and not for the client area.
    minimumFrame_ = {frame.right - frame.left, frame.bottom - frame.top};
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const ControlTemplate& c = tmpl.controls[i];
      if (c.grow == kGrowNone) continue;
      if (HWND control = GetDlgItem(hwnd_, WindowId(c, i)))
        growing_.push_back({control, c.grow, TemplatePixels(hwnd_, c.rect)});
    }
  }

  ~Win32DialogPeer() override {
    if (!hwnd_) return;
    // Clearing the pointer first makes DialogProc ignore whatever DestroyWindow sends, so no
    // message reaches a peer whose controls are already gone. The icons go last, once no window
    // shows them.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    controls_.clear();
    DestroyWindow(hwnd_);
    for (HICON icon : icons_) DestroyIcon(icon);
  }

  bool ok() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }

  ControlPeer* FindControl(int id) override { return Find(id); }
  Win32Control* Find(int id) {
    // -1 stands for no particular control, so a control carrying that number can be found only by
    // its window handle.
    if (id == -1) return nullptr;
    for (auto& c : controls_) {
      if (c->id() == id) return c.get();
    }
    return nullptr;
  }
  Win32Control* Find(HWND control) {
    for (auto& c : controls_) {
      if (c->hwnd() == control) return c.get();
    }
    return nullptr;
  }

  void SetTitle(std::string_view text) override {
    title_ = std::string(text);
    SetWindowTextW(hwnd_, Wide(text).c_str());
  }
  std::string Title() const override { return title_; }
  void SetIcon(const IconResource& icon) override {
    for (const IconImage& image : icon.images) {
      HICON made = MakeIcon(image, icon.palette);
      if (!made) continue;
      icons_.push_back(made);
      // Sizes from 32 up set the big icon and smaller ones the small icon. With several images of
      // one class the last takes effect, but all handles are kept in icons_ until the window is
      // destroyed.
      SendMessageW(hwnd_, WM_SETICON, image.size >= 32 ? ICON_BIG : ICON_SMALL,
                   reinterpret_cast<LPARAM>(made));
    }
  }
  bool HasSystemMenu() const override { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_SYSMENU) != 0; }
  void AppendSystemMenuItem(unsigned command, std::string_view text) override {
    // FALSE asks for this window's own copy of the menu, which may be changed without touching
    // other windows.
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    if (!menu) return;
    if (text.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING, command, Wide(text).c_str());
      systemCommands_.push_back(command);
    }
    // The entry is also recorded here, because the right-click menu and the function keys work
    // from menuItems_ and not from the system's menu. Separators are recorded too, but never enter
    // systemCommands_.
    menuItems_.push_back({command, std::string(text), false});
  }
  void CheckSystemMenuItem(unsigned command, bool checked) override {
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
      CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
    for (MenuItem& item : menuItems_) {
      // Separators are passed over, since one may have been appended with the same command number
      // as a real entry.
      if (item.command == command && !item.text.empty()) item.checked = checked;
    }
  }
  void AppendContextMenuItem(unsigned command, std::string_view text) override {
    contextItems_.push_back({command, std::string(text), false});
  }
  void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    // The message only waits in the queue here. To come back through DispatchMessage its number
    // must lie from kFirstPostedMessage up to, but not including, WM_APP; Handle passes on no
    // others that way.
    PostMessageW(hwnd_, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

  // What the dialog manager does for a modal dialog: the owner is disabled,
  // the keyboard goes through the dialog's navigation, and the loop runs
  // until EndModal.
  int RunModalLoop() override {
    // A dialog that ended itself during set-up is never shown, and its owner is never disabled.
    if (ended_) return result_;
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    MSG msg;
    while (!ended_) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // Zero means WM_QUIT, which this loop has now taken from the queue. Posting it again lets
        // the loops around this one end as well. An error (-1) just leaves the loop, and result_
        // keeps its value.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      // These come before IsDialogMessageW, which would use up the keys itself. Returning true
      // means the message is finished and goes no further.
      if (OwnKey(msg) || OwnMouse(msg)) continue;
      if (!IsDialogMessageW(hwnd_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (owner) {
      // The owner is enabled before the dialog is hidden. With its owner still disabled, Windows
      // would hand the activation to some other window, perhaps another program's.
      EnableWindow(owner, TRUE);
      SetActiveWindow(owner);
    }
    ShowWindow(hwnd_, SW_HIDE);
    return result_;
  }
  void EndModal(int result) override {
    // Only the flag ends the loop, and it is tested between messages. The window is hidden by
    // RunModalLoop and destroyed later with the peer.
    ended_ = true;
    result_ = result;
    PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the loop
  }
  void ShowModeless() override {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
  }
  Size ClientSize() const override {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // A control's notification carries its window handle in lParam, so the control is found by
        // handle. This also works for controls that share a number.
        if (Win32Control* c = Find(reinterpret_cast<HWND>(lParam)); c && lParam) return c->OnCommand(code);
        // Enter and Escape come from the dialog manager with no control of
        // their own, or as a click of 1 and 2.
        if (id == IDOK || id == IDCANCEL) {
          // Enter or Escape must not trigger a button the user could not click, so the key is used
          // up without effect when that button is disabled.
          if (Win32Control* c = Find(id); c && !c->IsEnabled()) return TRUE;
          dialog_.DispatchClick(id);
          return TRUE;
        }
        return FALSE;
      }
      case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (Win32Control* c = Find(header->hwndFrom); c && c->OnNotify(header, result)) {
          // A dialog procedure's own return value only says whether the message was handled; the
          // actual answer to a notification has to be stored in the window.
          SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
          return TRUE;
        }
        return FALSE;
      }
      case WM_HSCROLL:
        // lParam is the scroll bar control's handle. It is null for a scroll bar belonging to the
        // window itself, which then matches no control.
        if (Win32Control* c = Find(reinterpret_cast<HWND>(lParam))) return c->OnScroll(LOWORD(wParam));
        return FALSE;
      case WM_DRAWITEM:
        if (Win32Control* c = Find(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem))
          return c->OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return FALSE;
      // The close box counts as a click of Cancel, so the dialog decides whether it closes.
      // Returning TRUE keeps the default handling out.
      case WM_CLOSE: dialog_.DispatchClick(IDCANCEL); return TRUE;
      case WM_GETMINMAXINFO:
        // Never below the template's size, which shows every control whole.
        if (minimumFrame_.width > 0) {
          auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
          info->ptMinTrackSize = {minimumFrame_.width, minimumFrame_.height};
        }
        return TRUE;
      case WM_SIZE:
        // A minimised window reports an empty client area, and laying out for that would squeeze
        // the growing controls.
        if (wParam != SIZE_MINIMIZED)
          Grow({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return TRUE;
      case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command for itself, so they are masked off
        // before the comparison. An entry's command number must therefore have those bits clear,
        // as 0x0010 has, or it is never recognised here.
        if (std::find(systemCommands_.begin(), systemCommands_.end(), wParam & 0xFFF0) ==
            systemCommands_.end())
          return FALSE;
        dialog_.DispatchSysCommand(static_cast<unsigned>(wParam), lParam);
        return TRUE;
      case WM_CONTEXTMENU: ShowContextMenu(lParam); return TRUE;
      case WM_LBUTTONDBLCLK:
        // The cast to short keeps the sign of coordinates left of or above the client area.
        dialog_.DispatchDoubleClick({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return TRUE;
      case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
          // The length reported leaves out the terminator, so one more character is reserved for
          // it. For an 8-character path the buffer has 9, and the second call's count trims it
          // back to 8.
          std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
          path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
          paths.push_back(PathText(path));
        }
        // The paths are copied by now, so the drop handle is released before the dialog starts on
        // work that may take long.
        DragFinish(drop);
        dialog_.DispatchDropFiles(paths);
        return TRUE;
      }
      default: break;
    }
    if (message >= kFirstPostedMessage && message < WM_APP) {
      dialog_.DispatchMessage(message, wParam, lParam);
      return TRUE;
    }
    return FALSE;
  }

 private:
  struct MenuItem {
    unsigned command = 0;
    std::string text;  // empty: a separator
    bool checked = false;
  };

  // Without a system menu on the desktop (Wine under a Linux window manager)
  // its entries are offered on a right click too, the window's own first.
  void ShowContextMenu(LPARAM at) {
    std::vector<MenuItem> items = contextItems_;
    // An empty entry is a separator; it is added only when there are entries on both sides of it.
    if (!items.empty() && !menuItems_.empty()) items.push_back({});
    items.insert(items.end(), menuItems_.begin(), menuItems_.end());
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].text.empty()) {
        if (i != 0 && !items[i - 1].text.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        // Menu numbers are the position plus one, because TrackPopupMenu returns 0 when nothing is
        // chosen. The third item gets 3 and is looked up again as items[2].
        AppendMenuW(menu, MF_STRING | (items[i].checked ? MF_CHECKED : 0), i + 1,
                    Wide(items[i].text).c_str());
      }
    }
    POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) GetCursorPos(&p);  // from the keyboard
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= items.size())
      dialog_.DispatchSysCommand(items[static_cast<std::size_t>(chosen) - 1].command, 0);
  }

  // Keys the dialog manager would swallow: F1 (the first entry of ours: About),
  // F2 to F9 (an entry whose text ends with its key after a tab, "Record...\tF5"),
  // and Ctrl+A and Ctrl+C in a list box.
  bool OwnKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    if (msg.wParam == VK_F1) {
      for (const MenuItem& item : menuItems_) {
        if (!item.text.empty()) {
          dialog_.DispatchSysCommand(item.command, 0);
          return true;
        }
      }
      return false;
    }
    if (msg.wParam >= VK_F2 && msg.wParam <= VK_F9) {
      // The number is counted from F1: VK_F5 - VK_F1 + 1 is 5, so the text must end in "\tF5". The
      // first entry that matches is used.
      const std::string key = "\tF" + std::to_string(msg.wParam - VK_F1 + 1);
      for (const MenuItem& item : menuItems_) {
        if (item.text.size() > key.size() &&
            item.text.compare(item.text.size() - key.size(), key.size(), key) == 0) {
          dialog_.DispatchSysCommand(item.command, 0);
          return true;
        }
      }
      return false;
    }
    // A negative key state means the key is down. Letter keys have their capital letter as key
    // code, whether or not Shift is held.
    if (GetKeyState(VK_CONTROL) >= 0 || (msg.wParam != 'A' && msg.wParam != 'C')) return false;
    Win32Control* list = Find(msg.hwnd);
    if (!list || list->kind() != ControlKind::ListBox) return false;
    if (msg.wParam == 'A') {
      if (!(GetWindowLongW(msg.hwnd, GWL_STYLE) & LBS_EXTENDEDSEL)) return false;
      SendMessageW(msg.hwnd, LB_SETSEL, TRUE, -1);
      // A list box reports only selections made by the user, so after selecting all lines by
      // message the dialog has to be told here.
      dialog_.DispatchSelChange(list->id());
    } else {
      dialog_.DispatchCopy(list->id());
    }
    return true;
  }

  // The wheel, clicks and drags over a picture (the strip) reach the dialog
  // in its client pixels; the wheel is taken from whoever has the focus.
  bool OwnMouse(const MSG& msg) {
    if (msg.message != WM_MOUSEWHEEL && msg.message != WM_LBUTTONDOWN && msg.message != WM_MOUSEMOVE &&
        msg.message != WM_LBUTTONUP)
      return false;
    // Only the dialog itself and its direct children count. Other windows of the same thread, such
    // as another dialog, also pass through this loop.
    if (msg.hwnd != hwnd_ && GetParent(msg.hwnd) != hwnd_) return false;
    POINT p = msg.pt;
    ScreenToClient(hwnd_, &p);
    const Point client{p.x, p.y};
    const bool overPicture = PictureAt(client);
    switch (msg.message) {
      case WM_MOUSEWHEEL: {
        if (!overPicture) return false;
        // One notch is WHEEL_DELTA, 120: a delta of 240 gives 2 and -120 gives -1.
        const int notches = GET_WHEEL_DELTA_WPARAM(msg.wParam) / WHEEL_DELTA;
        if (notches != 0)
          dialog_.DispatchMouseWheel(client, notches, (GET_KEYSTATE_WPARAM(msg.wParam) & MK_SHIFT) != 0);
        return true;
      }
      case WM_LBUTTONDOWN:
        // Only a press that begins on a picture is recorded. Returning false for button and move
        // messages lets the controls go on receiving them as usual.
        if (overPicture) press_ = {true, false, client, client};
        return false;
      case WM_MOUSEMOVE:
        // The button state in the message is tested as well, because a release outside the window
        // may never be seen here and press_.down would then still be set.
        if (press_.down && (msg.wParam & MK_LBUTTON)) {
          constexpr int kDragSlop = 3;
          // Up to 3 pixels either way still counts as a click: pressed at x 100, moving to 103 is
          // a click and to 104 a drag. Once dragging has begun, moving back does not undo it.
          if (!press_.dragging && (std::abs(client.x - press_.start.x) > kDragSlop ||
                                   std::abs(client.y - press_.start.y) > kDragSlop))
            press_.dragging = true;
          if (press_.dragging && (client.x != press_.last.x || client.y != press_.last.y)) {
            // Each call covers the step since the last one reported. The first begins at the point
            // of the press, so the distance spent on the threshold is not lost.
            dialog_.DispatchLeftDrag(press_.last, client);
            press_.last = client;
          }
        }
        return false;
      default: {  // WM_LBUTTONUP
        const bool click = press_.down && !press_.dragging;
        press_.down = false;
        // A click is reported on release, and only when it also ends over a picture; a drag never
        // ends in a click.
        if (click && overPicture) dialog_.DispatchLeftClick(client);
        return false;
      }
    }
  }
  bool PictureAt(Point client) {
    for (auto& c : controls_) {
      if (c->kind() != ControlKind::StaticBitmap) continue;
      const Rect r = c->Geometry();
      // The right and bottom edges are outside: a picture at x 10 with width 20 covers 10 to 29.
      if (client.x >= r.x && client.x < r.x + r.width && client.y >= r.y && client.y < r.y + r.height)
        return true;
    }
    return false;
  }
  struct Press {
    bool down = false;
    bool dragging = false;
    Point start, last;
  };

  struct Growing {
    HWND control;
    std::uint32_t grow;
    Rect place;  // pixels, at the template's size
  };

  // Lays the growing controls out for a client area of this size.
  void Grow(Size client) {
    if (growing_.empty()) return;
    // The difference is taken from the template's size, not from the previous one, and the stored
    // places never change. Repeated resizing therefore adds up no rounding. A template of 400 by
    // 300 shown at 500 by 350 gives 100 and 50.
    const Size extra{client.width - templateClient_.width, client.height - templateClient_.height};
    HDWP batch = BeginDeferWindowPos(static_cast<int>(growing_.size()));
    for (const Growing& g : growing_) {
      const Rect r = GrownRect(g.place, g.grow, extra);
      // The call may return a different handle, or null on failure, when the whole batch is lost
      // and must not be ended. Moving all controls in one batch avoids showing them half arranged.
      if (batch)
        batch = DeferWindowPos(batch, g.control, nullptr, r.x, r.y, r.width, r.height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch) EndDeferWindowPos(batch);
    // Frames drawn at the old size leave their old edges behind, and a
    // control made smaller repaints nothing of itself: the strip would keep
    // its old picture, cut. Everything is drawn again.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  Dialog& dialog_;
  const DialogTemplate& tmpl_;
  HWND hwnd_ = nullptr;
  Size templateClient_;
  Size minimumFrame_;
  std::vector<Growing> growing_;
  std::vector<std::unique_ptr<Win32Control>> controls_;
  std::vector<UINT_PTR> systemCommands_;
  std::vector<MenuItem> menuItems_;
  std::vector<MenuItem> contextItems_;
  Press press_;
  // Owned here: WM_SETICON does not take over the handles, so the destructor destroys them.
  std::vector<HICON> icons_;
  std::string title_;
  bool ended_ = false;
  // The answer when the loop stops without EndModal, as on WM_QUIT, so the dialog then counts as
  // cancelled.
  int result_ = IDCANCEL;
};

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the peer that the constructor passed on creation. Messages sent before this one
    // find no pointer and get the default handling.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;  // the focus goes to the first control that takes it
  }
  auto* peer = reinterpret_cast<Win32DialogPeer*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return peer ? peer->Handle(message, wParam, lParam) : FALSE;
}

}  // namespace

HWND WindowOf(const Dialog* dialog) {
  if (!dialog) return nullptr;
  // A dialog without a window, or with a peer of another backend, gives null, which the system
  // calls take as having no owner.
  auto* peer = dynamic_cast<Win32DialogPeer*>(dialog->peer());
  return peer ? peer->hwnd() : nullptr;
}

namespace {

// "Description\0pattern\0...\0\0", as the file dialogs read their filters.
std::wstring FilterText(const std::vector<FileFilter>& filters) {
  std::wstring text;
  for (const FileFilter& f : filters) {
    text += Wide(f.description);
    // Added as a single character, because a string literal with a zero in it would be cut off
    // there.
    text += L'\0';
    text += Wide(f.pattern);
    text += L'\0';
  }
  text += L'\0';
  return text;
}

class Win32Backend : public Backend {
 public:
  std::unique_ptr<DialogPeer> CreateDialogPeer(Dialog& dialog, const DialogTemplate& tmpl,
                                               Dialog* owner) override {
    auto peer = std::make_unique<Win32DialogPeer>(dialog, tmpl, owner);
    if (!peer->ok()) {
      std::fprintf(stderr, "dialog %d could not be created (error %lu)\n", tmpl.id, GetLastError());
      return nullptr;
    }
    return peer;
  }

  MessageResult ShowMessageBox(const MessageBoxOptions& o) override {
    HWND owner = WindowOf(o.owner);
    // A box of its own still keeps the program's windows from the user.
    UINT style = owner ? MB_APPLMODAL : MB_TASKMODAL;
    switch (o.buttons) {
      case MessageButtons::Ok: style |= MB_OK; break;
      case MessageButtons::OkCancel: style |= MB_OKCANCEL; break;
      case MessageButtons::YesNo: style |= MB_YESNO; break;
    }
    switch (o.icon) {
      case MessageIcon::Stop: style |= MB_ICONSTOP; break;
      case MessageIcon::Exclamation: style |= MB_ICONEXCLAMATION; break;
      case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
    }
    switch (MessageBoxW(owner, Wide(o.text).c_str(), Wide(o.title).c_str(), style)) {
      case IDCANCEL: return MessageResult::Cancel;
      case IDYES: return MessageResult::Yes;
      case IDNO: return MessageResult::No;
      default: return MessageResult::Ok;
    }
  }

  // The system's open or save dialog; the save dialog asks before an
  // existing file is chosen when told to.
  std::optional<std::string> ShowFileDialog(const FileDialogOptions& o) override {
    // "tapes/a.wav" splits into the folder "tapes/" and the name "a.wav". The folder goes to the
    // dialog separately and takes precedence over initialDirectory.
    const std::size_t sep = o.initialName.find_last_of("/\\");
    const std::string dir = sep == std::string::npos ? std::string() : o.initialName.substr(0, sep + 1);
    const std::string name = sep == std::string::npos ? o.initialName : o.initialName.substr(sep + 1);
    std::wstring file = Wide(name);
    // The same buffer brings in the suggested name and takes back the chosen path, so it is made
    // far longer than the name and filled with zeros.
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring filters = FilterText(o.filters);
    const std::wstring title = Wide(o.title);
    const std::wstring initialDir = Wide(dir.empty() ? o.initialDirectory : dir);
    const std::wstring defaultExtension = Wide(o.defaultExtension);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = WindowOf(o.owner);
    ofn.lpstrFilter = o.filters.empty() ? nullptr : filters.c_str();
    // The system counts filters from 1. With three filters, index 0 becomes 1, and an index of 5
    // is held at 2 and becomes 3.
    ofn.nFilterIndex =
        o.filters.empty()
            ? 0
            : static_cast<DWORD>(std::clamp<int>(o.filterIndex, 0, static_cast<int>(o.filters.size()) - 1) +
                                 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (o.mustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (o.hideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    const bool save = o.mode == FileDialogMode::Save;
    if (save && o.confirmOverwrite) ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return std::nullopt;
    // A name that still has no dot gets the extension here, so callers see the same rule whatever
    // the system's dialog did.
    return WithDefaultExtension(PathText(ofn.lpstrFile), o.defaultExtension);
  }

  // The system's folder browser, starting at the initial folder; the list it
  // returns is freed by the shell, so nothing beyond the shell is needed.
  std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& o) override {
    const std::wstring title = Wide(o.title);
    std::wstring initial = Wide(o.initialFolder);
    BROWSEINFOW info{};
    info.hwndOwner = WindowOf(o.owner);
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    // A lambda without captures can serve as the plain callback; the starting folder reaches it
    // through lParam. The string lives in this function, which outlasts the dialog.
    info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
      const auto* start = reinterpret_cast<const std::wstring*>(data);
      if (message == BFFM_INITIALIZED && !start->empty())
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->c_str()));
      return 0;
    };
    info.lParam = reinterpret_cast<LPARAM>(&initial);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return std::nullopt;
    // The shell is given no buffer size and expects room for MAX_PATH characters. The string is
    // cut at its terminator afterwards.
    std::wstring path(MAX_PATH + 1, L'\0');
    const bool ok = SHGetPathFromIDListW(chosen, path.data());
    ILFree(chosen);
    if (!ok) return std::nullopt;
    path.resize(wcslen(path.c_str()));
    return PathText(path);
  }

  int TextWidthInListFont(std::string_view text) override {
    const std::wstring w = Wide(text);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ListFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    // The earlier font goes back before the release, so the list font does not stay selected in a
    // context that is no longer ours.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
  }

  void SetClipboardText(std::string_view text) override {
    std::wstring w;
    for (wchar_t c : Wide(text)) {
      // Clipboard text ends its lines with carriage return and line feed, so "a\nb" is stored as
      // "a\r\nb".
      if (c == L'\n') w += L'\r';
      w += c;
    }
    // The clipboard cannot be opened while another program has it open; the copy is then dropped
    // without a message.
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // The clipboard needs a movable block, and the size includes the terminating zero that readers
    // rely on.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t))) {
      if (void* to = GlobalLock(block)) {
        std::memcpy(to, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        // The clipboard owns the block once it takes it.
        if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
      } else {
        GlobalFree(block);
      }
    }
    CloseClipboard();
  }

  void ExitProcess(int status) override {
    // The system call ends the process without writing out the C library's buffers, so they are
    // flushed first.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(status));
  }
};

}  // namespace

void InstallBackend() {
  // The window classes of the common controls must be registered before a dialog uses them, or
  // creating that dialog fails.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  ui::InstallBackend(std::make_unique<Win32Backend>());
}

int RunApplication(std::function<void()> body) {
  InstallBackend();
  body();
  // Destroys the backend, so a service called after this stops the program. The result is 0
  // whenever body returns; another status has to go through ExitProcess.
  ui::InstallBackend(nullptr);
  return 0;
}

}  // namespace bitloom::ui::win32
