#pragma once
// What a backend's control must do. Every kind implements the whole set; an
// operation that means nothing for a kind is ignored (and reads as empty).
// Programmatic changes never notify the dialog: only the user's actions do.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/geometry.h"

namespace bitloom::ui {

// How part of a list line stands out: a line that reports a fault, bytes read
// in doubt.
enum class TextColour : std::uint8_t { Normal, Fault, Uncertain };
struct TextMark {
  int begin = 0;  // characters [begin, end) of the line
  int end = -1;   // -1: to the line's end
  TextColour colour = TextColour::Normal;
  bool operator==(const TextMark&) const = default;
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;

  virtual const ControlTemplate& Template() const = 0;
  int id() const { return Template().id; }
  ControlKind kind() const { return Template().kind; }

  virtual void Enable(bool on) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void Focus() = 0;
  // In dialog client pixels.
  virtual Rect Geometry() const = 0;
  virtual void SetToolTip(std::string_view text) = 0;

  // Caption of buttons and statics, content of edits.
  virtual void SetText(std::string_view text) = 0;
  virtual std::string Text() const = 0;

  virtual void SetChecked(bool on) = 0;
  virtual bool IsChecked() const = 0;

  // Entries of drop-down lists and list boxes, tabs of a tab control.
  virtual int AddItem(std::string_view text) = 0;                // its index
  virtual int InsertItem(int index, std::string_view text) = 0;  // its index, -1 when out of range
  virtual int DeleteItem(int index) = 0;                         // entries left, -1 when out of range
  virtual void ClearItems() = 0;
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int index) const = 0;  // empty when out of range
  virtual int Selection() const = 0;                  // -1: none
  virtual int Select(int index) = 0;                  // out of range clears it; returns the selection
  // Extended-selection list boxes.
  virtual void SetItemSelected(int index, bool on) = 0;
  virtual bool IsItemSelected(int index) const = 0;
  virtual void SetHorizontalExtent(int pixels) = 0;
  virtual int HorizontalExtent() const = 0;
  virtual void UseListFont() = 0;
  virtual bool UsesListFont() const = 0;
  // List boxes: the first line shown; setting it scrolls the list.
  virtual int TopIndex() const = 0;
  virtual void SetTopIndex(int index) = 0;

  virtual void SetScrollRange(int min, int max) = 0;
  virtual void SetScrollPos(int pos) = 0;
  virtual int ScrollPos() const = 0;

  // Static bitmap: a packed 4-bit DIB, scaled to fill the control's client
  // area (Geometry) pixel by pixel, without smoothing.
  virtual void SetImage(std::span<const std::uint8_t> dib) = 0;

  // Lists drawn by the program: colours over parts of a line (none: plain).
  // Kinds that cannot colour a line ignore them.
  virtual void SetItemMarks(int index, std::span<const TextMark> marks) {
    (void)index;
    (void)marks;
  }
  virtual std::vector<TextMark> ItemMarks(int index) const {
    (void)index;
    return {};
  }
  // The size of the image itself; zero when none is shown.
  virtual Size ImageSize() const = 0;
};

}  // namespace bitloom::ui
