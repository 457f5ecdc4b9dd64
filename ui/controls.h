#pragma once
// Typed access to a dialog's numbered controls. A wrapper is a view of the
// control while its window exists; it owns nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/control_peer.h"

namespace bitloom::ui {

class Control {
 public:
  Control() = default;
  explicit Control(ControlPeer* peer) : peer_(peer) {}

  explicit operator bool() const { return peer_ != nullptr; }
  int id() const { return peer_->id(); }
  void Enable(bool on = true) { peer_->Enable(on); }
  bool IsEnabled() const { return peer_->IsEnabled(); }
  void Focus() { peer_->Focus(); }
  Rect Geometry() const { return peer_->Geometry(); }
  ControlPeer* peer() const { return peer_; }

 protected:
  ControlPeer* peer_ = nullptr;
};

// Gives one control its own tooltip; the text shows ampersands literally.
inline void AddToolTip(Control control, std::string_view text) { control.peer()->SetToolTip(text); }

class Button : public Control {
 public:
  using Control::Control;
  void SetText(std::string_view text) { peer_->SetText(text); }
  std::string Text() const { return peer_->Text(); }
};

class CheckBox : public Control {
 public:
  using Control::Control;
  void SetCheck(bool on) { peer_->SetChecked(on); }
  bool IsChecked() const { return peer_->IsChecked(); }
};

class RadioButton : public CheckBox {
 public:
  using CheckBox::CheckBox;
};

class ComboBox : public Control {
 public:
  using Control::Control;
  int Add(std::string_view text) { return peer_->AddItem(text); }
  int Insert(int index, std::string_view text) { return peer_->InsertItem(index, text); }
  int Delete(int index) { return peer_->DeleteItem(index); }
  void Clear() { peer_->ClearItems(); }
  int Count() const { return peer_->ItemCount(); }
  std::string ItemText(int index) const { return peer_->ItemText(index); }
  int Selection() const { return peer_->Selection(); }
  int Select(int index) { return peer_->Select(index); }
  // The text of the selected entry, as the window shows it.
  std::string Text() const { return peer_->ItemText(peer_->Selection()); }
};

class ListBox : public Control {
 public:
  using Control::Control;
  int Add(std::string_view line) { return peer_->AddItem(line); }
  void Clear() { peer_->ClearItems(); }
  int Count() const { return peer_->ItemCount(); }
  std::string ItemText(int index) const { return peer_->ItemText(index); }
  void SetHorizontalExtent(int pixels) { peer_->SetHorizontalExtent(pixels); }
  int HorizontalExtent() const { return peer_->HorizontalExtent(); }
  // The fixed-pitch list font, in which TextWidthInListFont measures.
  void UseListFont() { peer_->UseListFont(); }
  int TopIndex() const { return peer_->TopIndex(); }
  void SetTopIndex(int index) { peer_->SetTopIndex(index); }
  // Extended selection.
  void SetSelected(int index, bool on) { peer_->SetItemSelected(index, on); }
  bool IsSelected(int index) const { return peer_->IsItemSelected(index); }
  void SetMarks(int index, std::span<const TextMark> marks) { peer_->SetItemMarks(index, marks); }
  std::vector<TextMark> Marks(int index) const { return peer_->ItemMarks(index); }
  int SelectedCount() const {
    int n = 0;
    for (int i = 0; i < Count(); ++i) n += IsSelected(i) ? 1 : 0;
    return n;
  }
};

class TabControl : public Control {
 public:
  using Control::Control;
  void DeleteAll() { peer_->ClearItems(); }
  int Insert(int index, std::string_view caption) { return peer_->InsertItem(index, caption); }
  int Count() const { return peer_->ItemCount(); }
  std::string Caption(int index) const { return peer_->ItemText(index); }
  int Current() const { return peer_->Selection(); }
  int SetCurrent(int index) { return peer_->Select(index); }
};

class ScrollBar : public Control {
 public:
  using Control::Control;
  void SetRange(int min, int max) { peer_->SetScrollRange(min, max); }
  void SetPos(int pos) { peer_->SetScrollPos(pos); }
  int Pos() const { return peer_->ScrollPos(); }
};

class UpDown : public Control {
 public:
  using Control::Control;
};

class Edit : public Control {
 public:
  using Control::Control;
  void SetText(std::string_view text) { peer_->SetText(text); }
  std::string Text() const { return peer_->Text(); }
  // Text that is not an unsigned decimal number that fits 32 bits reads as 0.
  std::uint32_t Unsigned() const;
  void SetUnsigned(std::uint32_t value) { SetText(std::to_string(value)); }
};

class StaticText : public Control {
 public:
  using Control::Control;
  void SetText(std::string_view text) { peer_->SetText(text); }
  std::string Text() const { return peer_->Text(); }
};

class StaticBitmap : public Control {
 public:
  using Control::Control;
  void SetImage(std::span<const std::uint8_t> dib) { peer_->SetImage(dib); }
  // Where the image's top-left pixel sits, in dialog client pixels.
  Point ImageOrigin() const {
    const Rect r = peer_->Geometry();
    return {r.x, r.y};
  }
  // The image pixel shown at a point in dialog client pixels; outside the
  // image the result lies outside 0..size-1 too.
  Point ImagePixelAt(Point client) const {
    return ImagePixelAt(client, peer_->Geometry(), peer_->ImageSize());
  }
  // The same for an image of a size shown over an area.
  static Point ImagePixelAt(Point client, Rect area, Size image);
  // The top-left point, in dialog client pixels, that shows an image pixel
  // (pixels 0 and up of an image at least as large as its area).
  Point ClientPointOf(Point pixel) const;
};

class GroupBox : public Control {
 public:
  using Control::Control;
};

// Reads text the way a numeric edit box is read: leading and trailing blanks
// are allowed; anything else, or a value past 32 bits, reads as 0.
std::uint32_t ParseUnsigned(std::string_view text);

inline std::uint32_t Edit::Unsigned() const { return ParseUnsigned(Text()); }

}  // namespace bitloom::ui
