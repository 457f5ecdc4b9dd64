#include "ui/wx/wx_backend.h"

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/iconbndl.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/services.h"
#include "ui/wx/wx_support.h"

namespace bitloom::ui::wx {

wxString FromText(std::string_view text) {
  static const wxCSConv cp1252(wxFONTENCODING_CP1252);
  return wxString(text.data(), cp1252, text.size());
}

std::string ToText(const wxString& text) {
  static const wxCSConv cp1252(wxFONTENCODING_CP1252);
  const wxCharBuffer bytes = text.mb_str(cp1252);
  return std::string(bytes.data(), bytes.length());
}

const wxFont& DialogFont() {
  static const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
  return font;
}

const wxFont& ListFont() {
  static const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
  return font;
}

// Measured as the dialog manager does: the average width of the alphabet's
// 52 letters and the font's character height.
DialogBaseUnits BaseUnits() {
  static const DialogBaseUnits units = [] {
    wxScreenDC dc;
    dc.SetFont(DialogFont());
    const wxSize alphabet = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return DialogBaseUnits{AverageCharWidthFromAlphabet(alphabet.x), dc.GetCharHeight()};
  }();
  return units;
}

namespace {

// What a file dialog may take of the screen at most.
constexpr int kFileDialogWidth = 760;
constexpr int kFileDialogHeight = 520;

wxIconBundle MakeIcons(const IconResource& icon) {
  wxIconBundle bundle;
  for (const IconImage& image : icon.images) {
    const std::vector<std::uint8_t> rgba = IconToRgba(image, icon.palette);
    wxImage img(image.size, image.size);
    img.InitAlpha();
    for (int y = 0; y < image.size; ++y) {
      for (int x = 0; x < image.size; ++x) {
        const std::uint8_t* p = &rgba[static_cast<std::size_t>(y * image.size + x) * 4];
        img.SetRGB(x, y, p[0], p[1], p[2]);
        img.SetAlpha(x, y, p[3]);
      }
    }
    wxIcon wxicon;
    wxicon.CopyFromBitmap(wxBitmap(img));
    bundle.AddIcon(wxicon);
  }
  return bundle;
}

class WxDialogPeer;

wxWindow* WindowOf(const Dialog* dialog);

class WxDialogPeer : public DialogPeer {
 public:
  WxDialogPeer(Dialog& dialog, const DialogTemplate& tmpl, Dialog* owner) : dialog_(dialog), tmpl_(tmpl) {
    long style = wxCAPTION;
    if (tmpl.style & kDialogSysMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (tmpl.style & kDialogResizable) style |= wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX;
    window_ = new wxDialog(WindowOf(owner), wxID_ANY, FromText(tmpl.caption), wxDefaultPosition,
                           wxDefaultSize, style);
    window_->SetFont(DialogFont());
    const DialogBaseUnits base = BaseUnits();
    base_ = base;
    templateClient_ = DuToPixels(tmpl.size, base);
    window_->SetClientSize(templateClient_.width, templateClient_.height);
    // Smaller than its template the window would cut its controls.
    if (tmpl.style & kDialogResizable) {
      window_->SetMinClientSize(wxSize(templateClient_.width, templateClient_.height));
    }

    // Frames first: a later sibling lies above an earlier one, and the
    // controls a group box or the tab control encloses must stay visible.
    for (int pass = 0; pass < 2; ++pass) {
      for (const ControlTemplate& c : tmpl.controls) {
        const bool frame = c.kind == ControlKind::GroupBox || c.kind == ControlKind::TabControl;
        if (frame == (pass == 0)) controls_.push_back(MakeControl(dialog_, window_, c, base));
      }
    }
    LayOut();
    window_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      KeepTemplateMinimum();
      LayOut();
      e.Skip();
    });

    // The keyboard moves through the controls in template order, as the
    // template lays them out, whatever order they were made in.
    wxWindow* previous = nullptr;
    for (const ControlTemplate& c : tmpl.controls) {
      for (const auto& made : controls_) {
        if (&made->Template() != &c) continue;
        if (previous) made->window()->MoveAfterInTabOrder(previous);
        previous = made->window();
      }
    }

    if (tmpl.style & kDialogAcceptFiles) {
      window_->DragAcceptFiles(true);
      window_->Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
        std::vector<std::string> paths;
        for (int i = 0; i < e.GetNumberOfFiles(); ++i) paths.push_back(ToText(e.GetFiles()[i]));
        dialog_.DispatchDropFiles(paths);
      });
    }
    window_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (e.CanVeto()) e.Veto();
      dialog_.DispatchClick(kIdCancel);  // the close box counts as Cancel
    });
    window_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) { OnKey(e); });
    window_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      dialog_.DispatchDoubleClick({e.GetX(), e.GetY()});
      e.Skip();
    });
    // No system menu on every platform: its entries are offered on a
    // right click in the window as well.
    window_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowSystemMenu(); });
  }

  ~WxDialogPeer() override {
    *alive_ = false;
    controls_.clear();
    window_->Destroy();
  }

  wxDialog* window() const { return window_; }

  ControlPeer* FindControl(int id) override {
    if (id == -1) return nullptr;
    for (auto& c : controls_) {
      if (c->id() == id) return c.get();
    }
    return nullptr;
  }
  void SetTitle(std::string_view text) override { window_->SetTitle(FromText(text)); }
  std::string Title() const override { return ToText(window_->GetTitle()); }
  void SetIcon(const IconResource& icon) override { window_->SetIcons(MakeIcons(icon)); }
  bool HasSystemMenu() const override { return (tmpl_.style & kDialogSysMenu) != 0; }
  void AppendSystemMenuItem(unsigned command, std::string_view text) override {
    systemMenu_.push_back({command, std::string(text)});
  }
  void AppendContextMenuItem(unsigned command, std::string_view text) override {
    contextMenu_.push_back({command, std::string(text)});
  }
  void CheckSystemMenuItem(unsigned command, bool checked) override {
    for (MenuItem& item : systemMenu_) {
      if (item.command == command && !item.text.empty()) {
        item.checkable = true;
        item.checked = checked;
      }
    }
  }
  void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    std::shared_ptr<bool> alive = alive_;
    Dialog* dialog = &dialog_;
    window_->CallAfter([alive, dialog, message, wParam, lParam] {
      if (*alive) dialog->DispatchMessage(message, wParam, lParam);
    });
  }
  int RunModalLoop() override {
    if (!ended_) {
      window_->Centre();
      window_->ShowModal();
    }
    return result_;
  }
  void EndModal(int result) override {
    ended_ = true;
    result_ = result;
    if (window_->IsModal()) window_->EndModal(result);
  }
  void ShowModeless() override {
#ifdef __WXGTK__
    // The main window runs modal: GTK sends the input of every window of its
    // window group to it alone. A window group of its own lets this one be
    // used beside it.
    using NewGroup = void* (*)();
    using AddWindow = void (*)(void*, void*);
    auto newGroup = reinterpret_cast<NewGroup>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    auto addWindow = reinterpret_cast<AddWindow>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    if (newGroup && addWindow && window_->GetHandle()) addWindow(newGroup(), window_->GetHandle());
#endif
    window_->CentreOnParent();
    window_->Show();
  }
  Size ClientSize() const override {
    const wxSize s = window_->GetClientSize();
    return {s.x, s.y};
  }

 private:
  struct MenuItem {
    unsigned command = 0;
    std::string text;
    bool checkable = false;
    bool checked = false;
  };

  // Every control at its template place, moved and grown by the window's
  // extra size as its grow flags say.
  void LayOut() {
    const wxSize now = window_->GetClientSize();
    const Size extra{now.x - templateClient_.width, now.y - templateClient_.height};
    for (const auto& c : controls_)
      c->Place(GrownRect(DuToPixels(c->Template().rect, base_), c->Template().grow, extra));
  }

  // The size hints are window sizes, which wx derives from the client size and
  // the frame's borders; it learns the borders from the window manager only
  // once the window is up, so hints given before can let the client come out
  // a little smaller than the template. Given again then, they hold.
  void KeepTemplateMinimum() {
    if (!(tmpl_.style & kDialogResizable)) return;
    const wxSize now = window_->GetClientSize();
    if (now.x >= templateClient_.width && now.y >= templateClient_.height) return;
    const wxSize minimum(templateClient_.width, templateClient_.height);
    window_->CallAfter([window = window_, minimum, alive = alive_] {
      if (!*alive) return;
      window->SetMinClientSize(minimum);
      const wxSize client = window->GetClientSize();
      window->SetClientSize(std::max(client.x, minimum.x), std::max(client.y, minimum.y));
    });
  }

  void OnKey(wxKeyEvent& e) {
    switch (e.GetKeyCode()) {
      case WXK_ESCAPE: dialog_.DispatchClick(kIdCancel); return;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        for (const ControlTemplate& c : tmpl_.controls) {
          if (c.kind == ControlKind::PushButton && (c.style & kStyleDefault)) {
            if (ControlPeer* button = FindControl(c.id); button && button->IsEnabled())
              dialog_.DispatchClick(c.id);
            return;
          }
        }
        dialog_.DispatchClick(kIdOk);
        return;
      case WXK_F2:
      case WXK_F3:
      case WXK_F4:
      case WXK_F5:
      case WXK_F6:
      case WXK_F7:
      case WXK_F8:
      case WXK_F9: {
        // An entry whose text ends with its key after a tab ("Record...\tF5").
        const std::string key = "\tF" + std::to_string(e.GetKeyCode() - WXK_F1 + 1);
        for (const MenuItem& item : systemMenu_) {
          if (item.text.size() > key.size() &&
              item.text.compare(item.text.size() - key.size(), key.size(), key) == 0) {
            dialog_.DispatchSysCommand(item.command, 0);
            return;
          }
        }
        break;
      }
      case WXK_F1:  // the first system-menu entry of ours: About
        for (const MenuItem& item : systemMenu_) {
          if (!item.text.empty()) {
            dialog_.DispatchSysCommand(item.command, 0);
            return;
          }
        }
        break;
      default: break;
    }
    e.Skip();
  }

  // The right-click menu: the window's own entries, then the system menu's.
  void ShowSystemMenu() {
    std::vector<MenuItem> items = contextMenu_;
    if (!items.empty() && !systemMenu_.empty()) items.push_back({});
    items.insert(items.end(), systemMenu_.begin(), systemMenu_.end());
    if (items.empty()) return;
    wxMenu menu;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].text.empty()) {
        if (i != 0 && !items[i - 1].text.empty()) menu.AppendSeparator();
      } else {
        const int id = wxID_HIGHEST + 1 + static_cast<int>(i);
        if (items[i].checkable) {
          menu.AppendCheckItem(id, FromText(items[i].text));
          menu.Check(id, items[i].checked);
        } else {
          menu.Append(id, FromText(items[i].text));
        }
      }
    }
    const int chosen = window_->GetPopupMenuSelectionFromUser(menu);
    if (chosen == wxID_NONE) return;
    const auto index = static_cast<std::size_t>(chosen - wxID_HIGHEST - 1);
    if (index < items.size()) dialog_.DispatchSysCommand(items[index].command, 0);
  }

  Dialog& dialog_;
  const DialogTemplate& tmpl_;
  wxDialog* window_;  // owned by wx: Destroy() deletes it
  std::vector<std::unique_ptr<WxControl>> controls_;
  std::vector<MenuItem> systemMenu_;
  std::vector<MenuItem> contextMenu_;
  DialogBaseUnits base_;
  Size templateClient_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool ended_ = false;
  int result_ = kIdCancel;
};

wxWindow* WindowOf(const Dialog* dialog) {
  if (!dialog) return nullptr;
  auto* peer = dynamic_cast<WxDialogPeer*>(dialog->peer());
  return peer ? peer->window() : nullptr;
}

// GTK's file chooser sets its own size once it is shown, behind wx's back:
// while it is open, a timer holds it within the screen area and the size that
// fits there. GTK is loaded by wx, so its few entry points are looked up.
class ScreenFitter : public wxTimer {
 public:
  ScreenFitter(wxTopLevelWindow& window, wxWindow* owner, wxRect area, wxSize fit)
      : window_(window), owner_(owner), area_(area), fit_(fit) {
#ifdef __WXGTK__
    getSize_ = reinterpret_cast<GetInts>(dlsym(RTLD_DEFAULT, "gtk_window_get_size"));
    getPosition_ = reinterpret_cast<GetInts>(dlsym(RTLD_DEFAULT, "gtk_window_get_position"));
    resize_ = reinterpret_cast<SetInts>(dlsym(RTLD_DEFAULT, "gtk_window_resize"));
    move_ = reinterpret_cast<SetInts>(dlsym(RTLD_DEFAULT, "gtk_window_move"));
    if (getSize_ && getPosition_ && resize_ && move_) Start(kIntervalMs);
#endif
  }
  ~ScreenFitter() override { Stop(); }
  ScreenFitter(const ScreenFitter&) = delete;
  ScreenFitter& operator=(const ScreenFitter&) = delete;

  void Notify() override {
#ifdef __WXGTK__
    void* gtkWindow = window_.GetHandle();
    if (!gtkWindow) return;
    int w = 0, h = 0, x = 0, y = 0;
    getSize_(gtkWindow, &w, &h);
    getPosition_(gtkWindow, &x, &y);
    if (w > fit_.x || h > fit_.y) {
      w = std::min(w, fit_.x);
      h = std::min(h, fit_.y);
      resize_(gtkWindow, w, h);
      const wxRect over = owner_ ? owner_->GetScreenRect() : area_;  // centred over its owner
      x = over.x + (over.width - w) / 2;
      y = over.y + (over.height - h) / 2;
      move_(gtkWindow, x, y);
    }
    const int nx = std::clamp(x, area_.x, std::max(area_.x, area_.GetRight() + 1 - w));
    const int ny = std::clamp(y, area_.y, std::max(area_.y, area_.GetBottom() + 1 - h));
    if (nx != x || ny != y) move_(gtkWindow, nx, ny);
#endif
  }

 private:
  static constexpr int kIntervalMs = 100;
  using GetInts = void (*)(void*, int*, int*);
  using SetInts = void (*)(void*, int, int);
  wxTopLevelWindow& window_;
  wxWindow* owner_;
  wxRect area_;
  wxSize fit_;
  GetInts getSize_ = nullptr;
  GetInts getPosition_ = nullptr;
  SetInts resize_ = nullptr;
  SetInts move_ = nullptr;
};

class WxBackend : public Backend {
 public:
  std::unique_ptr<DialogPeer> CreateDialogPeer(Dialog& dialog, const DialogTemplate& tmpl,
                                               Dialog* owner) override {
    return std::make_unique<WxDialogPeer>(dialog, tmpl, owner);
  }

  MessageResult ShowMessageBox(const MessageBoxOptions& o) override {
    long style = wxCENTRE;
    switch (o.buttons) {
      case MessageButtons::Ok: style |= wxOK; break;
      case MessageButtons::OkCancel: style |= wxOK | wxCANCEL; break;
      case MessageButtons::YesNo: style |= wxYES_NO; break;
    }
    switch (o.icon) {
      case MessageIcon::Stop: style |= wxICON_ERROR; break;
      case MessageIcon::Exclamation: style |= wxICON_EXCLAMATION; break;
      case MessageIcon::Information: style |= wxICON_INFORMATION; break;
    }
    wxMessageDialog box(WindowOf(o.owner), FromText(o.text), FromText(o.title), style);
    switch (box.ShowModal()) {
      case wxID_CANCEL: return MessageResult::Cancel;
      case wxID_YES: return MessageResult::Yes;
      case wxID_NO: return MessageResult::No;
      default: return MessageResult::Ok;
    }
  }

  std::optional<std::string> ShowFileDialog(const FileDialogOptions& o) override {
    wxString wildcard;
    for (const FileFilter& f : o.filters) {
      if (!wildcard.empty()) wildcard += "|";
      // Patterns are matched without regard to case, as on the tapes' home platform.
      wxString pattern = FromText(f.pattern);
      wxString both = pattern;
      if (pattern.Lower() != pattern) both += ";" + pattern.Lower();
      wildcard += FromText(f.description) + "|" + both;
    }
    const std::string& initial = o.initialName;
    const std::size_t sep = initial.find_last_of("/\\");
    const std::string dir = sep == std::string::npos ? o.initialDirectory : initial.substr(0, sep + 1);
    const std::string name = sep == std::string::npos ? initial : initial.substr(sep + 1);
    long style = o.mode == FileDialogMode::Save ? wxFD_SAVE : wxFD_OPEN;
    if (o.mustExist) style |= wxFD_FILE_MUST_EXIST;
    if (o.mode == FileDialogMode::Save && o.confirmOverwrite) style |= wxFD_OVERWRITE_PROMPT;
    wxFileDialog dialog(WindowOf(o.owner), FromText(o.title), FromText(dir), FromText(name), wildcard, style);
    if (!o.filters.empty())
      dialog.SetFilterIndex(std::clamp(o.filterIndex, 0, static_cast<int>(o.filters.size()) - 1));
    // The platform sizes its file dialog from the font (or a size it
    // remembers), which can exceed a small screen and hide the dialog's
    // buttons; without a window manager nothing holds it back.
    wxWindow* owner = WindowOf(o.owner);
    const wxRect area = wxDisplay(owner ? wxDisplay::GetFromWindow(owner) : 0u).GetClientArea();
    const wxSize fit(std::min(kFileDialogWidth, area.width - 32),
                     std::min(kFileDialogHeight, area.height - 64));
    dialog.SetSize(fit);
    ScreenFitter fitter(dialog, owner, area, fit);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return WithDefaultExtension(ToText(dialog.GetPath()), o.defaultExtension);
  }

  std::optional<std::string> ShowFolderDialog(const FolderDialogOptions& o) override {
    wxDirDialog dialog(WindowOf(o.owner), FromText(o.title), FromText(o.initialFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return ToText(dialog.GetPath());
  }

  int TextWidthInListFont(std::string_view text) override {
    wxScreenDC dc;
    dc.SetFont(ListFont());
    return dc.GetTextExtent(FromText(text)).x;
  }

  void SetClipboardText(std::string_view text) override {
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(FromText(text)));
    // Kept after the program ends, where the desktop offers that.
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }

  void ExitProcess(int status) override {
    std::fflush(nullptr);
    std::_Exit(status);
  }
};

// Dialog templates lay controls out for a dialog font of about 8 points with
// thin native borders; the default GTK theme pads buttons, entries and combo
// boxes far beyond that, which clips the captions of small buttons. A style
// sheet of our own takes the padding back. GTK is already loaded by wx, so its
// few entry points are looked up rather than compiled against.
void ApplyCompactStyle() {
#ifdef __WXGTK__
  static const char kCss[] =
      "button { padding: 0 2px; min-height: 0; min-width: 0; }"
      "combobox button { padding: 1px 4px; min-height: 16px; }"
      "combobox arrow { min-height: 10px; min-width: 10px; }"
      "entry { padding: 0 3px; min-height: 0; }"
      "checkbutton, radiobutton { padding: 0; min-height: 0; }"
      "check, radio { min-width: 11px; min-height: 11px; margin: 0 3px 0 0; padding: 0; }"
      "notebook tab { padding: 1px 8px; min-height: 0; }"
      "notebook tab:checked { background-color: #ffffff; box-shadow: inset 0 3px #3a7bd5; }"
      "notebook tab:checked label { font-weight: bold; }"
      "notebook header.top tabs { margin: 0; }"
      "frame > label { padding: 0; }";
  using NewProvider = void* (*)();
  using LoadData = int (*)(void*, const char*, long, void**);
  using DefaultScreen = void* (*)();
  using AddProvider = void (*)(void*, void*, unsigned);
  auto newProvider = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
  auto loadData = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
  auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  auto addProvider =
      reinterpret_cast<AddProvider>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
  if (!newProvider || !loadData || !defaultScreen || !addProvider) return;
  void* screen = defaultScreen();
  void* provider = newProvider();
  if (!screen || !provider) return;
  constexpr unsigned kApplicationPriority = 600;
  if (loadData(provider, kCss, -1, nullptr)) addProvider(screen, provider, kApplicationPriority);
#endif
}

class App : public wxApp {
 public:
  explicit App(std::function<void()> body) : body_(std::move(body)) {}
  // The program is one modal window: start-up runs it and returns false, so
  // no message loop of the application's own follows.
  bool OnInit() override {
    ApplyCompactStyle();
    InstallBackend(std::make_unique<WxBackend>());
    body_();
    InstallBackend(nullptr);
    return false;
  }

 private:
  std::function<void()> body_;
};

}  // namespace

int RunApplication(int argc, char** argv, std::function<void()> body) {
  // wxEntry takes ownership of the application object and deletes it.
  wxApp::SetInstance(new App(std::move(body)));
  wxEntry(argc, argv);
  return 0;
}

}  // namespace bitloom::ui::wx
