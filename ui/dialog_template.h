#pragma once
// A dialog template as data: the dialog's caption, size and font, and its
// controls with kind, number, caption, position in dialog units, style and
// initial content. Both backends build their windows from this description.

#include <cstdint>
#include <span>

#include "ui/geometry.h"
#include "ui/image.h"

namespace bitloom::ui {

enum class ControlKind {
  PushButton,
  CheckBox,
  RadioButton,
  DropDownList,
  ListBox,
  TabControl,
  HScrollBar,
  UpDown,
  Edit,
  StaticText,
  StaticBitmap,
  StaticIcon,
  GroupBox,
};

const char* ControlKindName(ControlKind kind);

// Control style bits. Check boxes and radio buttons always toggle themselves.
enum ControlStyle : std::uint32_t {
  kStyleDefault = 1u << 0,  // the default push button (Enter)
  kStyleDisabled = 1u << 1,
  kStyleGroup = 1u << 2,        // starts a group (radio buttons)
  kStyleExtendedSel = 1u << 3,  // list box: extended multiple selection
  kStyleNoSel = 1u << 4,        // list box: cannot highlight a line
  kStyleNotify = 1u << 5,       // list box: sends selection changes
  kStyleCentre = 1u << 6,
  kStyleRight = 1u << 7,
  kStyleSunken = 1u << 8,
  kStyleBorder = 1u << 9,
  kStyleNumber = 1u << 10,       // edit: digits only
  kStyleAutoHScroll = 1u << 11,  // edit: scrolls horizontally
  kStyleVScroll = 1u << 12,
  kStyleHScroll = 1u << 13,
  kStyleNoIntegralHeight = 1u << 14,
  kStyleWrap = 1u << 15,       // up-down: wraps
  kStyleArrowKeys = 1u << 16,  // up-down: arrow keys step it
  kStyleRealSize = 1u << 17,   // static bitmap: shown at its own size
  kStyleNoPrefix = 1u << 18,   // static text: '&' shown literally
};

enum DialogStyle : std::uint32_t {
  kDialogSysMenu = 1u << 0,
  kDialogModalFrame = 1u << 1,
  kDialogAcceptFiles = 1u << 2,
  kDialogAppWindow = 1u << 3,  // shows in the task bar
  kDialogResizable = 1u << 4,  // can be resized and maximised, never below its template size
};

// How a control follows a resizable dialog's extra width and height; the
// template's arrangement is what the dialog shows at its template size.
enum ControlGrow : std::uint32_t {
  kGrowNone = 0,
  kGrowMoveX = 1u << 0,   // keeps its distance from the right edge
  kGrowWidth = 1u << 1,   // takes the extra width
  kGrowHeight = 1u << 2,  // takes the extra height
  // A third of the extra height goes to the controls marked with the first
  // flag; the second moves a control down by it (and one that takes the
  // extra height leaves it to them).
  kGrowHeightShare = 1u << 3,
  kGrowMoveYShare = 1u << 4,
};
inline constexpr int kGrowShareDivisor = 3;

// A control's place, in pixels, in a dialog extra pixels larger than its
// template (never smaller: extra below 0 counts as 0).
constexpr Rect GrownRect(Rect rect, std::uint32_t grow, Size extra) {
  const int dx = extra.width > 0 ? extra.width : 0;
  const int dy = extra.height > 0 ? extra.height : 0;
  if (grow & kGrowMoveX) rect.x += dx;
  if (grow & kGrowWidth) rect.width += dx;
  const int share = dy / kGrowShareDivisor;
  if (grow & kGrowHeight) rect.height += dy;
  if (grow & kGrowHeightShare) rect.height += share;
  if (grow & kGrowMoveYShare) {
    rect.y += share;
    if (grow & kGrowHeight) rect.height -= share;
  }
  return rect;
}

struct ControlTemplate {
  ControlKind kind = ControlKind::StaticText;
  int id = -1;  // -1: never addressed
  const char* caption = "";
  Rect rect;  // dialog units
  std::uint32_t style = 0;
  std::span<const char* const> entries = {};  // initial drop-down entries
  std::span<const std::uint8_t> bitmap = {};  // static bitmap: packed 4-bit DIB
  const IconResource* icon = nullptr;         // static icon
  std::uint32_t grow = kGrowNone;             // ControlGrow, in a resizable dialog
};

struct DialogTemplate {
  int id = 0;
  const char* caption = "";
  Size size;  // dialog units
  const char* fontName = "MS Sans Serif";
  int fontPoints = 8;
  std::uint32_t style = kDialogSysMenu | kDialogModalFrame;
  std::span<const ControlTemplate> controls;

  const ControlTemplate* Find(int controlId) const {
    for (const ControlTemplate& c : controls) {
      if (c.id == controlId && controlId != -1) return &c;
    }
    return nullptr;
  }
};

}  // namespace bitloom::ui
