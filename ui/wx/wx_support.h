#pragma once
// Shared by the wx backend's files: text conversion, fonts, the controls'
// factory.

#include <wx/wx.h>

#include <memory>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace bitloom::ui::wx {

// The program's texts are Windows-1252 bytes.
wxString FromText(std::string_view text);
std::string ToText(const wxString& text);

const wxFont& DialogFont();
const wxFont& ListFont();
DialogBaseUnits BaseUnits();

class WxControl;

// A control's tooltip as the system's tooltip class shows it: it goes away by
// itself some seconds after the pointer came to rest, and comes back only once
// the pointer has left the control. GTK's own stay for as long as the pointer
// rests, over whatever they cover (the content list's lines, say).
class ToolTipTimeout : public wxTimer {
 public:
  // How long after the pointer's last move over the control its tip goes:
  // the toolkit's half second before showing it, then five seconds shown.
  static constexpr int kHideAfterMs = 500 + 5000;

  void Set(wxWindow* window, const wxString& text);
  void Notify() override;

 private:
  wxWindow* window_ = nullptr;
  wxString text_;
  bool hidden_ = false;  // gone by itself, until the pointer leaves
};

// Creates the control of a template entry as a child of parent.
std::unique_ptr<WxControl> MakeControl(Dialog& dialog, wxWindow* parent, const ControlTemplate& tmpl,
                                       DialogBaseUnits base);

class WxControl : public ControlPeer {
 public:
  WxControl(Dialog& dialog, const ControlTemplate& tmpl) : dialog_(dialog), tmpl_(tmpl) {}
  const ControlTemplate& Template() const override { return tmpl_; }
  // The widget that takes the template's place.
  virtual wxWindow* window() const = 0;

  void Enable(bool on) override { window()->Enable(on); }
  bool IsEnabled() const override { return window()->IsEnabled(); }
  void Focus() override { window()->SetFocus(); }
  Rect Geometry() const override;
  void SetToolTip(std::string_view text) override { tip_.Set(window(), FromText(text)); }
  void SetText(std::string_view text) override { window()->SetLabel(FromText(text)); }
  std::string Text() const override { return ToText(window()->GetLabel()); }
  // Puts the control at a place in its dialog's client pixels (the dialog
  // lays its controls out again whenever it is resized).
  virtual void Place(const Rect& px) { window()->SetSize(px.x, px.y, px.width, px.height); }

 protected:
  // Native widgets report some programmatic changes as events; those must
  // not reach the dialog, which hears only the user.
  struct Quiet {
    explicit Quiet(WxControl& c) : control(c) { ++control.quiet_; }
    ~Quiet() { --control.quiet_; }
    WxControl& control;
  };
  bool quiet() const { return quiet_ > 0; }

  Dialog& dialog_;
  const ControlTemplate& tmpl_;

 private:
  int quiet_ = 0;
  ToolTipTimeout tip_;
};

}  // namespace bitloom::ui::wx
