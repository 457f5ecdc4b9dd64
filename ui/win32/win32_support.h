#pragma once
// Shared by the Win32 backend's files: text conversion, the dialog template
// in memory, the controls.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// clang-format off: these need windows.h first
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on
// The toolkit's own operations share some names with the platform's A/W
// macros; this backend calls the W functions by their full names.
#undef DispatchMessage
#undef FindFirstFile
#undef GetWindowText
#undef PostMessage
#undef SetWindowText

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"

namespace bitloom::ui::win32 {

// The program's texts are Windows-1252 bytes, its paths UTF-8; a text that is
// valid UTF-8 is taken as such (plain ASCII reads the same either way).
std::wstring Wide(std::string_view text);
// Back to Windows-1252 where that holds every character, else UTF-8.
std::string Narrow(std::wstring_view text);
// Paths always go back as UTF-8.
std::string PathText(std::wstring_view path);

// The number a control has in the window: its template number, or one of a
// private range for the controls that are never addressed.
int WindowId(const ControlTemplate& tmpl, std::size_t index);

// Template, its controls and their styles as the dialog manager reads them.
std::vector<std::uint8_t> BuildDialogTemplate(const DialogTemplate& tmpl);

// A template's place in dialog units as the dialog manager maps it to pixels
// of the dialog: the place and the size each on its own.
Rect TemplatePixels(HWND dialog, const Rect& du);

// The window of a dialog of this backend; none for a dialog without one.
HWND WindowOf(const Dialog* dialog);

HICON MakeIcon(const IconImage& image, std::span<const Rgb> palette);
HFONT ListFont();

class Win32Control : public ControlPeer {
 public:
  Win32Control(Dialog& dialog, const ControlTemplate& tmpl, HWND hwnd)
      : dialog_(dialog), tmpl_(tmpl), hwnd_(hwnd) {}
  const ControlTemplate& Template() const override { return tmpl_; }
  HWND hwnd() const { return hwnd_; }

  void Enable(bool on) override { EnableWindow(hwnd_, on ? TRUE : FALSE); }
  bool IsEnabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void Focus() override;
  Rect Geometry() const override;
  void SetToolTip(std::string_view text) override;
  void SetText(std::string_view text) override;
  std::string Text() const override;

  // Notifications from the dialog procedure; true when handled.
  virtual bool OnCommand(int /*code*/) { return false; }
  virtual bool OnNotify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
  virtual bool OnScroll(int /*code*/) { return false; }
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }

 protected:
  // Some programmatic changes arrive as notifications; those must not reach
  // the dialog, which hears only the user.
  struct Quiet {
    explicit Quiet(Win32Control& c) : control(c) { ++control.quiet_; }
    ~Quiet() { --control.quiet_; }
    Win32Control& control;
  };
  bool quiet() const { return quiet_ > 0; }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageW(hwnd_, message, wParam, lParam);
  }

  Dialog& dialog_;
  const ControlTemplate& tmpl_;
  HWND hwnd_;

 private:
  // Wide enough for any one line of a tip; only its line breaks wrap it.
  static constexpr int kToolTipWidth = 600;
  int quiet_ = 0;
  HWND tooltip_ = nullptr;
  bool hasTool_ = false;
};

// Wraps the window the dialog manager made for a template entry.
std::unique_ptr<Win32Control> MakeControl(Dialog& dialog, const ControlTemplate& tmpl, HWND hwnd);

}  // namespace bitloom::ui::win32
