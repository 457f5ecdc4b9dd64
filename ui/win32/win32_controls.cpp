// The controls of the Win32 backend, one class per kind, each over the window
// the dialog manager made from the template. Programmatic changes send no
// notification on Win32, except the edit's text, which is kept quiet here.

#include <algorithm>

#include "ui/image.h"
#include "ui/win32/win32_support.h"

namespace bitloom::ui::win32 {
namespace {

// The reported length leaves out the terminator and may be larger than the real text, so the
// buffer gets one extra character and is cut back to what was actually copied. For "Play" the
// length is 4, the buffer holds 5, and the result is 4 characters long.
std::wstring WindowTextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(std::max(n, 0)) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// A double click on a control reaches the dialog in its client pixels.
void ForwardDoubleClick(Dialog& dialog, HWND control) {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(GetParent(control), &p);
  dialog.DispatchDoubleClick({p.x, p.y});
}

class ButtonControl : public Win32Control {
 public:
  using Win32Control::Win32Control;
  // A true result means the code was handled, even where a disabled button swallows the click;
  // other codes give false.
  bool OnCommand(int code) override {
    if (code != BN_CLICKED) return false;
    // The dialog manager sends Enter to the default button even when it is
    // disabled; a disabled button is never clicked.
    if (IsEnabled()) dialog_.DispatchClick(id());
    return true;
  }
};

// Serves check boxes and radio buttons alike. BM_SETCHECK changes this one button only and does
// not clear the others of a radio group. The indeterminate state reads as unchecked.
class CheckControl : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
  void SetChecked(bool on) override { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  bool IsChecked() const override { return Send(BM_GETCHECK) == BST_CHECKED; }
};

// The item messages of combo boxes and list boxes differ only in their numbers.
struct ItemMessages {
  // The tables below fill these fields by position, so the order here and there must agree.
  // Swapping two numbers would still compile and send the wrong message.
  UINT add, insert, remove, reset, count, textLength, text, getSel, setSel;
  int error;
};
constexpr ItemMessages kComboMessages{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                      CB_GETCOUNT,  CB_GETLBTEXTLEN, CB_GETLBTEXT,    CB_GETCURSEL,
                                      CB_SETCURSEL, CB_ERR};
constexpr ItemMessages kListMessages{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                     LB_GETCOUNT,  LB_GETTEXTLEN,   LB_GETTEXT,      LB_GETCURSEL,
                                     LB_SETCURSEL, LB_ERR};

// Item handling shared by combo boxes and list boxes; the message table passed in decides which of
// the two is addressed. Indexes start at 0, and -1 stands for no item or failure.
class ItemsControl : public Win32Control {
 public:
  ItemsControl(Dialog& d, const ControlTemplate& t, HWND h, const ItemMessages& m)
      : Win32Control(d, t, h), m_(m) {
    // During construction this call reaches ItemsControl's own AddItem, not an override in a
    // derived class. ListControl makes up for that in its constructor.
    for (const char* entry : t.entries) AddItem(entry);
  }
  int AddItem(std::string_view text) override {
    const std::wstring w = Wide(text);
    // The control decides where the entry goes, so with a sorting style the returned index need
    // not be the last one. The wide string lives only for this call; an owner-drawn list must
    // therefore keep its own strings (LBS_HASSTRINGS).
    return Result(Send(m_.add, 0, reinterpret_cast<LPARAM>(w.c_str())));
  }
  int InsertItem(int index, std::string_view text) override {
    if (index == -1) return AddItem(text);
    // An index equal to the count is valid here and appends. An explicit index is taken as given
    // even in a sorted control, while -1 goes through the add message, which respects sorting.
    if (index < 0 || index > ItemCount()) return -1;
    const std::wstring w = Wide(text);
    return Result(Send(m_.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(w.c_str())));
  }
  // Returns the number of items left, not an index: deleting entry 1 of three gives 2, and
  // deleting the only entry gives 0, which is still success.
  int DeleteItem(int index) override {
    if (index < 0 || index >= ItemCount()) return -1;
    return Result(Send(m_.remove, static_cast<WPARAM>(index)));
  }
  void ClearItems() override { Send(m_.reset); }
  // An error counts as zero items, so the range checks built on this reject every index.
  int ItemCount() const override { return std::max(0, static_cast<int>(Send(m_.count))); }
  std::string ItemText(int index) const override {
    if (index < 0 || index >= ItemCount()) return {};
    const auto n = Send(m_.textLength, static_cast<WPARAM>(index));
    if (n <= 0) return {};
    // The text length leaves out the terminator, hence the extra character. The control may also
    // report more than it copies, so the string is cut to the count returned by the second
    // message.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const auto got = Send(m_.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return Narrow(text);
  }
  int Selection() const override { return Result(Send(m_.getSel)); }
  int Select(int index) override {
    // An index out of range clears the selection by sending -1. A combo box answers that with its
    // error value even though it worked, so the outcome is read back through Selection() instead
    // of taken from the reply.
    Send(m_.setSel, static_cast<WPARAM>(index >= 0 && index < ItemCount() ? index : -1));
    return Selection();
  }

 protected:
  // Folds every negative reply into -1. Besides the plain error there is a separate negative code
  // for lack of space, which the second test catches.
  int Result(LRESULT r) const { return r == m_.error || r < 0 ? -1 : static_cast<int>(r); }

 private:
  const ItemMessages& m_;
};

class ComboControl : public ItemsControl {
 public:
  ComboControl(Dialog& d, const ControlTemplate& t, HWND h) : ItemsControl(d, t, h, kComboMessages) {}
  // With nothing selected, Selection() gives -1 and ItemText turns that into an empty string.
  std::string Text() const override { return ItemText(Selection()); }
  bool OnCommand(int code) override {
    if (code != CBN_SELCHANGE) return false;
    dialog_.DispatchSelChange(id());
    return true;
  }
};

// A list box drawn either by the system or, with the owner-draw style, by OnDrawItem. The coloured
// marks are kept on this side, by line index, because the window knows nothing of them.
class ListControl : public ItemsControl {
 public:
  ListControl(Dialog& d, const ControlTemplate& t, HWND h) : ItemsControl(d, t, h, kListMessages) {
    // The base constructor has already added the template's entries without touching marks_, which
    // did not exist yet. Each of them gets an empty set of marks here.
    marks_.resize(static_cast<std::size_t>(ItemCount()));
  }
  bool ownerDrawn() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0; }
  void SetItemSelected(int index, bool on) override {
    // LB_SETSEL takes the line in its last parameter, and -1 there would change all lines at once;
    // the range check keeps that from happening.
    if (index >= 0 && index < ItemCount()) Send(LB_SETSEL, on ? TRUE : FALSE, index);
  }
  bool IsItemSelected(int index) const override {
    // The reply is positive for a selected line, zero for an unselected one and negative on error,
    // so only a positive value counts.
    return index >= 0 && index < ItemCount() && Send(LB_GETSEL, static_cast<WPARAM>(index)) > 0;
  }
  int Selection() const override {
    // With extended selection several lines can be selected, so the line holding the caret stands
    // for the selection. That line need not be selected itself.
    if (tmpl_.style & kStyleExtendedSel) return Result(Send(LB_GETCARETINDEX));
    return ItemsControl::Selection();
  }
  // A list box does not measure its lines for horizontal scrolling; the caller supplies the width
  // in pixels.
  void SetHorizontalExtent(int pixels) override { Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels)); }
  int HorizontalExtent() const override { return static_cast<int>(Send(LB_GETHORIZONTALEXTENT)); }
  void UseListFont() override {
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(ListFont()), FALSE);
    listFont_ = true;
    if (ownerDrawn()) {
      // Lines drawn by us are as high as the list font's.
      HDC dc = GetDC(hwnd_);
      // The font has to be selected for the metrics to be its own, and the old one put back before
      // the device context is released.
      HGDIOBJ old = SelectObject(dc, ListFont());
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(hwnd_, dc);
      // With fixed-height owner drawing one height holds for all lines and is set through index 0.
      // The minimum of 1 covers metrics left at zero by a failed query.
      Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(std::max<LONG>(1, metrics.tmHeight), 0));
    }
  }
  int AddItem(std::string_view text) override {
    const int index = ItemsControl::AddItem(text);
    // The marks go in where the control put the line: if a sorted list places it at 2, the marks
    // from 2 onwards move to 3 with their lines.
    if (index >= 0) marks_.insert(marks_.begin() + std::min<std::size_t>(index, marks_.size()), {});
    return index;
  }
  int InsertItem(int index, std::string_view text) override {
    const int at = ItemsControl::InsertItem(index, text);
    if (at >= 0) marks_.insert(marks_.begin() + std::min<std::size_t>(at, marks_.size()), {});
    return at;
  }
  int DeleteItem(int index) override {
    const int left = ItemsControl::DeleteItem(index);
    // The base returns the count of lines left, so it only tells success; the marks to drop are
    // found by the index passed in.
    if (left >= 0 && static_cast<std::size_t>(index) < marks_.size()) marks_.erase(marks_.begin() + index);
    return left;
  }
  void ClearItems() override {
    ItemsControl::ClearItems();
    marks_.clear();
  }
  // Replaces the line's marks with a copy, then repaints that line alone. No background erase is
  // requested, since OnDrawItem fills the whole line itself.
  void SetItemMarks(int index, std::span<const TextMark> marks) override {
    if (index < 0 || static_cast<std::size_t>(index) >= marks_.size()) return;
    marks_[static_cast<std::size_t>(index)].assign(marks.begin(), marks.end());
    RECT r{};
    if (Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
      InvalidateRect(hwnd_, &r, FALSE);
  }
  std::vector<TextMark> ItemMarks(int index) const override {
    return index >= 0 && static_cast<std::size_t>(index) < marks_.size()
               ? marks_[static_cast<std::size_t>(index)]
               : std::vector<TextMark>{};
  }
  // The content view's lines: selected ones highlighted, marked parts in colour.
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override {
    if (!ownerDrawn()) return false;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An item number of -1 means the list is empty and only its background is wanted.
    if (item.itemID == static_cast<UINT>(-1)) return true;
    const std::wstring line = Wide(ItemText(static_cast<int>(item.itemID)));
    HGDIOBJ old = SelectObject(item.hDC, listFont_ ? ListFont() : reinterpret_cast<HFONT>(Send(WM_GETFONT)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int x = item.rcItem.left + 2;
    TextOutW(item.hDC, x, item.rcItem.top, line.c_str(), static_cast<int>(line.size()));
    SIZE one{};
    // Marks are placed by multiplying the character offset by the width of one space, which fits
    // only a fixed-pitch font. With a width of 8 and the line's left edge at 0, a mark beginning
    // at 3 is drawn at 2 + 3 * 8 = 26.
    GetTextExtentPoint32W(item.hDC, L" ", 1, &one);
    if (item.itemID < marks_.size()) {
      for (const TextMark& m : marks_[item.itemID]) {
        // A negative end means up to the end of the line, and a larger one is clipped: a mark from
        // 3 to 7 on a line of 5 characters colours 2 of them. Marks that end up empty are skipped.
        const int end =
            m.end < 0 ? static_cast<int>(line.size()) : std::min<int>(m.end, static_cast<int>(line.size()));
        if (m.begin >= end) continue;
        // Paler shades are used on a selected line so that they stand out from the highlight. Each
        // colour other than Fault is drawn as doubt.
        const COLORREF fault = selected ? RGB(255, 200, 200) : RGB(200, 0, 0);
        const COLORREF doubt = selected ? RGB(255, 190, 255) : RGB(190, 0, 190);
        SetTextColor(item.hDC, m.colour == TextColour::Fault ? fault : doubt);
        TextOutW(item.hDC, x + m.begin * one.cx, item.rcItem.top, line.c_str() + m.begin, end - m.begin);
      }
    }
    // The device context belongs to the sender, so its font is restored before returning.
    SelectObject(item.hDC, old);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return true;
  }
  bool UsesListFont() const override { return listFont_; }
  int TopIndex() const override { return std::max(0, static_cast<int>(Send(LB_GETTOPINDEX))); }
  void SetTopIndex(int index) override {
    if (index >= 0 && index < ItemCount()) Send(LB_SETTOPINDEX, static_cast<WPARAM>(index));
  }
  bool OnCommand(int code) override {
    if (code == LBN_SELCHANGE) {
      dialog_.DispatchSelChange(id());
      return true;
    }
    if (code == LBN_DBLCLK) {
      // The line under the pointer, as the list reports it (the high word
      // says the point lies past the last line).
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd_, &p);
      // The low word is the nearest line, even for a point beside the lines; comparing it with the
      // count rejects a line the list does not have. The dialog's general double click follows in
      // either case, after the one for the line.
      const auto hit = static_cast<DWORD>(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y)));
      if (HIWORD(hit) == 0 && static_cast<int>(LOWORD(hit)) < ItemCount())
        dialog_.DispatchLineDoubleClick(id(), static_cast<int>(LOWORD(hit)));
      ForwardDoubleClick(dialog_, hwnd_);
      return true;
    }
    return false;
  }

 private:
  bool listFont_ = false;
  std::vector<std::vector<TextMark>> marks_;
};

class TabsControl : public Win32Control {
 public:
  using Win32Control::Win32Control;
  int InsertItem(int index, std::string_view text) override {
    if (index == -1) index = ItemCount();
    if (index < 0 || index > ItemCount()) return -1;
    // Not const, because the structure's text pointer is a writable one.
    std::wstring w = Wide(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = w.data();
    const auto r = Send(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return r < 0 ? -1 : static_cast<int>(r);
  }
  int AddItem(std::string_view text) override { return InsertItem(-1, text); }
  int DeleteItem(int index) override {
    if (index < 0 || index >= ItemCount()) return -1;
    Send(TCM_DELETEITEM, static_cast<WPARAM>(index));
    // Gives the number of tabs left, as ItemsControl::DeleteItem does for its items.
    return ItemCount();
  }
  void ClearItems() override { Send(TCM_DELETEALLITEMS); }
  int ItemCount() const override { return static_cast<int>(Send(TCM_GETITEMCOUNT)); }
  std::string ItemText(int index) const override {
    if (index < 0 || index >= ItemCount()) return {};
    // Holds 255 characters and the terminator; a longer label comes back cut.
    wchar_t buffer[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    Send(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Read through the structure and not from buffer, because the tab control may point pszText at
    // its own text instead of filling the buffer.
    return Narrow(item.pszText);
  }
  int Selection() const override { return static_cast<int>(Send(TCM_GETCURSEL)); }
  int Select(int index) override {
    // An index out of range leaves the current tab selected, unlike ItemsControl::Select, which
    // clears the selection.
    if (index >= 0 && index < ItemCount()) Send(TCM_SETCURSEL, static_cast<WPARAM>(index));
    return Selection();
  }
  bool OnNotify(NMHDR* header, LRESULT&) override {
    if (header->code != TCN_SELCHANGE) return false;
    dialog_.DispatchTabChange(id());
    return true;
  }
};

class ScrollControl : public Win32Control {
 public:
  ScrollControl(Dialog& d, const ControlTemplate& t, HWND h) : Win32Control(d, t, h) {
    SetScrollRange(0, 100);
  }
  void SetScrollRange(int min, int max) override {
    // A maximum below the minimum is raised to it, so 5 to 2 becomes the single position 5. No
    // page size is set, which lets the thumb reach the maximum itself.
    SCROLLINFO info{sizeof info, SIF_RANGE, min, std::max(min, max), 0, 0, 0};
    SetScrollInfo(hwnd_, SB_CTL, &info, TRUE);
  }
  // Windows clamps the position to the current range, so a wider range has to be set before a
  // position that needs it.
  void SetScrollPos(int pos) override {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd_, SB_CTL, &info, TRUE);
  }
  int ScrollPos() const override { return Info().nPos; }
  bool OnScroll(int code) override {
    // The SB_ number is cast straight to ScrollCode below, so the values of the two must stay
    // equal.
    if (code < SB_LINELEFT || code > SB_ENDSCROLL) return false;
    const SCROLLINFO info = Info();
    // While the thumb is dragged the stored position has not moved yet, and only the tracking
    // position shows where it is. For the other codes the old position is passed on; the bar does
    // not move by itself, so the thumb stays until SetScrollPos is called.
    const int pos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? info.nTrackPos : info.nPos;
    dialog_.DispatchScroll(id(), static_cast<ScrollCode>(code), pos);
    return true;
  }

 private:
  SCROLLINFO Info() const {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd_, SB_CTL, &info);
    return info;
  }
};

// Without a buddy the arrows only step: each press is reported and refused,
// so the position stays in the middle of a range that never wraps or stops.
class UpDownControl : public Win32Control {
 public:
  UpDownControl(Dialog& d, const ControlTemplate& t, HWND h) : Win32Control(d, t, h) {
    // Some up-down implementations narrow themselves to a width of their
    // own when made; the template's size is the one to keep.
    const Rect r = TemplatePixels(GetParent(h), t.rect);
    // Position and size are set without touching the stacking order, which is also the dialog's
    // tab order.
    SetWindowPos(h, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    Send(UDM_SETRANGE32, 0, kRange);
    // Starts at 500 in a range of 0 to 1000, leaving room for both arrows.
    Send(UDM_SETPOS32, 0, kRange / 2);
  }
  bool OnNotify(NMHDR* header, LRESULT& result) override {
    if (header->code != UDN_DELTAPOS) return false;
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    // With the range running upwards the upper arrow steps +1; to the dialog
    // the upper arrow is the previous entry.
    if (change->iDelta != 0 && IsEnabled()) dialog_.DispatchUpDown(id(), change->iDelta > 0 ? -1 : +1);
    // TRUE refuses the change, also when the control is disabled. From 500 the upper arrow
    // proposes +1, the dialog is told -1, and the position remains 500. A held arrow may propose a
    // larger step, but it still counts as one.
    result = TRUE;
    return true;
  }

 private:
  static constexpr int kRange = 1000;
};

class EditControl : public Win32Control {
 public:
  using Win32Control::Win32Control;
  void SetText(std::string_view text) override {
    // The edit sends EN_CHANGE before the base call returns, so the guard must be alive around it;
    // OnCommand then sees quiet() and does not report the change as typing.
    Quiet q(*this);
    Win32Control::SetText(text);
  }
  bool OnCommand(int code) override {
    if (code != EN_CHANGE) return false;
    if (!quiet()) dialog_.DispatchEditChange(id());
    return true;
  }
};

class StaticTextControl : public Win32Control {
 public:
  using Win32Control::Win32Control;
};

// The canvas: a 4-bit DIB drawn over the whole client area, pixel for pixel
// or stretched with whole pixels (no smoothing), so the picture stays crisp.
class BitmapControl : public Win32Control {
 public:
  BitmapControl(Dialog& d, const ControlTemplate& t, HWND h) : Win32Control(d, t, h) {
    if (!t.bitmap.empty()) SetImage(t.bitmap);
  }
  // Unlike the base, which gives the whole window, this leaves out any border, so the result
  // matches the area OnDrawItem paints. It is in the parent's client pixels.
  Rect Geometry() const override {  // the image's place: the client area
    RECT r{};
    GetClientRect(hwnd_, &r);
    MapWindowPoints(hwnd_, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  void SetImage(std::span<const std::uint8_t> dib) override {
    const std::optional<DibView> view = ParseDib4(dib);
    // Data that cannot be parsed leaves the previous picture and its size in place.
    if (!view) return;
    // The bytes are copied, so the caller's buffer need not outlive the call; drawing works from
    // this copy.
    dib_.assign(dib.begin(), dib.end());
    imageSize_ = {view->width, view->height};
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  Size ImageSize() const override { return imageSize_; }
  bool OnCommand(int code) override {
    if (code != STN_DBLCLK) return false;
    ForwardDoubleClick(dialog_, hwnd_);
    return true;
  }
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override {
    const std::optional<DibView> view = ParseDib4(dib_);
    // With no picture set nothing is painted, yet the request counts as handled.
    if (!view) return true;
    const RECT& r = item.rcItem;
    // This mode repeats or drops whole pixels without blending: at double size each picture pixel
    // becomes a block of 2 by 2. The header and colour table are read from the very start of dib_,
    // so the data must begin with the bitmap header.
    SetStretchBltMode(item.hDC, COLORONCOLOR);
    StretchDIBits(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, view->width,
                  view->height, view->bits.data(), reinterpret_cast<const BITMAPINFO*>(dib_.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    return true;
  }

 private:
  std::vector<std::uint8_t> dib_;
  Size imageSize_;
};

class IconControl : public Win32Control {
 public:
  IconControl(Dialog& d, const ControlTemplate& t, HWND h) : Win32Control(d, t, h) {
    if (t.icon && !t.icon->images.empty()) {
      // Only the first image of the icon is used. If no icon can be made, the window is left as it
      // is.
      icon_ = MakeIcon(t.icon->images.front(), t.icon->palette);
      if (icon_) Send(STM_SETICON, reinterpret_cast<WPARAM>(icon_));
    }
  }
  ~IconControl() override {
    // STM_SETICON does not hand over ownership, so the icon must last as long as this object and
    // is destroyed here.
    if (icon_) DestroyIcon(icon_);
  }

 private:
  HICON icon_ = nullptr;
};

}  // namespace

void Win32Control::Focus() {
  // Going through the dialog instead of setting the focus directly keeps the default button's
  // border and an edit's selection in step. TRUE says that the parameter is a window handle.
  SendMessageW(GetParent(hwnd_), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd_), TRUE);
}

Rect Win32Control::Geometry() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // The rectangle's two corners are converted together from screen to the parent's client pixels.
  MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// One tooltip window per control, owned by it, always on top, shown even
// when the window is inactive, with ampersands shown as they are; its one tool
// is the control's whole window, wherever a resize puts it, watched by
// subclassing. A tip of several lines keeps its line breaks.
void Win32Control::SetToolTip(std::string_view text) {
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // If creation fails, the handle stays null and the next call tries again.
    if (!tooltip_) return;
    SetWindowPos(tooltip_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A maximum width is what makes a tooltip honour line breaks at all.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, kToolTipWidth);
  }
  std::wstring w = Wide(text);
  TTTOOLINFOW tool{};
  // The older structure size is accepted by common controls of earlier versions too, which refuse
  // the full one.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(hwnd_);
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool.lpszText = w.data();
  // The tool is found again by its parent window and id, so both must be the same in each call.
  // The flag is set only once adding has worked; until then every call tries to add.
  if (hasTool_) {
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    hasTool_ = SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
  }
}

void Win32Control::SetText(std::string_view text) { SetWindowTextW(hwnd_, Wide(text).c_str()); }

std::string Win32Control::Text() const { return Narrow(WindowTextOf(hwnd_)); }

// Picks the class by the template's kind; the window must really be of that kind, since the
// classes send messages meant for it. The caller owns the result. There is no default case, so a
// compiler can warn about a kind left out, and the last return covers values outside the list.
std::unique_ptr<Win32Control> MakeControl(Dialog& dialog, const ControlTemplate& t, HWND hwnd) {
  switch (t.kind) {
    case ControlKind::PushButton: return std::make_unique<ButtonControl>(dialog, t, hwnd);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return std::make_unique<CheckControl>(dialog, t, hwnd);
    case ControlKind::DropDownList: return std::make_unique<ComboControl>(dialog, t, hwnd);
    case ControlKind::ListBox: return std::make_unique<ListControl>(dialog, t, hwnd);
    case ControlKind::TabControl: return std::make_unique<TabsControl>(dialog, t, hwnd);
    case ControlKind::HScrollBar: return std::make_unique<ScrollControl>(dialog, t, hwnd);
    case ControlKind::UpDown: return std::make_unique<UpDownControl>(dialog, t, hwnd);
    case ControlKind::Edit: return std::make_unique<EditControl>(dialog, t, hwnd);
    case ControlKind::StaticText: return std::make_unique<StaticTextControl>(dialog, t, hwnd);
    case ControlKind::StaticBitmap: return std::make_unique<BitmapControl>(dialog, t, hwnd);
    case ControlKind::StaticIcon: return std::make_unique<IconControl>(dialog, t, hwnd);
    case ControlKind::GroupBox: return std::make_unique<Win32Control>(dialog, t, hwnd);
  }
  return std::make_unique<Win32Control>(dialog, t, hwnd);
}

}  // namespace bitloom::ui::win32
