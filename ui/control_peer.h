#pragma once
// What a backend's control must do. Every kind implements the common part;
// an operation that means nothing for a kind is ignored (and reads as empty).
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

  // What follows belongs to some kinds only: a kind implements its own, and
  // the rest are ignored (and read as empty) as below.
  virtual void SetChecked(bool /*on*/) {}
  virtual bool IsChecked() const { return false; }

  // Entries of drop-down lists and list boxes, tabs of a tab control.
  // AddItem and InsertItem return the entry's index, DeleteItem the entries
  // left; the last two -1 when out of range.
  virtual int AddItem(std::string_view /*text*/) { return -1; }
  virtual int InsertItem(int /*index*/, std::string_view /*text*/) { return -1; }
  virtual int DeleteItem(int /*index*/) { return -1; }
  virtual void ClearItems() {}
  virtual int ItemCount() const { return 0; }
  virtual std::string ItemText(int /*index*/) const { return {}; }  // empty when out of range
  virtual int Selection() const { return -1; }                      // -1: none
  virtual int Select(int /*index*/) { return -1; }  // out of range clears it; returns the selection
  // Extended-selection list boxes.
  virtual void SetItemSelected(int /*index*/, bool /*on*/) {}
  virtual bool IsItemSelected(int /*index*/) const { return false; }
  virtual void SetHorizontalExtent(int /*pixels*/) {}
  virtual int HorizontalExtent() const { return 0; }
  virtual void UseListFont() {}
  virtual bool UsesListFont() const { return false; }
  // List boxes: the first line shown; setting it scrolls the list.
  virtual int TopIndex() const { return 0; }
  virtual void SetTopIndex(int /*index*/) {}

  virtual void SetScrollRange(int /*min*/, int /*max*/) {}
  virtual void SetScrollPos(int /*pos*/) {}
  virtual int ScrollPos() const { return 0; }

  // Static bitmap: a packed 4-bit DIB, scaled to fill the control's client
  // area (Geometry) pixel by pixel, without smoothing.
  virtual void SetImage(std::span<const std::uint8_t> /*dib*/) {}

  // Lists drawn by the program: colours over parts of a line (none: plain).
  // Kinds that cannot colour a line ignore them.
  virtual void SetItemMarks(int /*index*/, std::span<const TextMark> /*marks*/) {}
  virtual std::vector<TextMark> ItemMarks(int /*index*/) const { return {}; }
  // The size of the image itself; zero when none is shown.
  virtual Size ImageSize() const { return {}; }
};

}  // namespace bitloom::ui
