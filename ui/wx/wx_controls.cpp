// The controls of the wx backend, one class per kind. Widgets are created
// with new and owned by their parent window, as wxWidgets requires; the
// dialog's window deletes them with itself.

#include <wx/dcbuffer.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/tooltip.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "ui/image.h"
#include "ui/wx/wx_support.h"

namespace bitloom::ui::wx {
namespace {

wxPoint Pos(const Rect& r) { return {r.x, r.y}; }
wxSize Sz(const Rect& r) { return {r.width, r.height}; }

// GTK's overlay scroll bars show only while the pointer moves over a list,
// so a list with more lines than it shows would look as if it had none; the
// template asks for scroll bars that are always there. GTK is loaded by wx,
// so the one entry point is looked up rather than compiled against.
void ClassicScrollBars(wxWindow* window) {
#ifdef __WXGTK__
  using SetOverlay = void (*)(void*, int);
  // The lookup runs once, on the first call, and its result is kept for the life of the process. A
  // GTK without this function gives null, and then the call below is skipped and the scroll bars
  // stay as the platform draws them.
  static const auto setOverlay =
      reinterpret_cast<SetOverlay>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
  // The function belongs to GtkScrolledWindow, so this helper is only for windows whose outer GTK
  // widget is one, and only after the widget has been created. The 0 turns overlay scrolling off.
  if (setOverlay && window->GetHandle()) setOverlay(window->GetHandle(), 0);
#else
  (void)window;
#endif
}

// A double click on a control reaches the dialog in its client pixels.
void ForwardDoubleClick(Dialog& dialog, wxWindow* window) {
  // The handler keeps a reference to the dialog, so the dialog has to outlive the window's events.
  // The point goes by way of the screen because the two windows have different origins: if the
  // window's client area starts at (10, 20) in its parent, a click at (5, 5) is reported as (15,
  // 25).
  window->Bind(wxEVT_LEFT_DCLICK, [&dialog, window](wxMouseEvent& e) {
    const wxPoint screen = window->ClientToScreen(e.GetPosition());
    const wxPoint client = window->GetParent()->ScreenToClient(screen);
    dialog.DispatchDoubleClick({client.x, client.y});
    e.Skip();
  });
}

// The wheel, clicks and drags over a picture reach the dialog in its client
// pixels; a press that moves more than a few pixels is a drag, not a click.
void ForwardPointer(Dialog& dialog, wxWindow* window) {
  struct Press {
    bool down = false;
    bool dragging = false;
    wxPoint start, last;
  };
  // The handlers bound below each hold a copy of this pointer, so the state of the press lives on
  // after this function returns and goes when the last handler is destroyed with the window.
  auto press = std::make_shared<Press>();
  auto client = [window](wxPoint p) {
    const wxPoint c = window->GetParent()->ScreenToClient(window->ClientToScreen(p));
    return Point{c.x, c.y};
  };
  window->Bind(wxEVT_MOUSEWHEEL, [&dialog, client](wxMouseEvent& e) {
    // Rotation counts in units of the wheel's delta. With a delta of 120, a rotation of 240 gives
    // 2 notches and -120 gives -1; a turn of less than one delta gives 0 and is not dispatched.
    // The test for zero keeps a device that reports no delta from causing a division by zero.
    const int notches = e.GetWheelDelta() ? e.GetWheelRotation() / e.GetWheelDelta() : 0;
    if (notches != 0 && e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
      dialog.DispatchMouseWheel(client(e.GetPosition()), notches, e.ShiftDown());
  });
  window->Bind(wxEVT_LEFT_DOWN, [press, window](wxMouseEvent& e) {
    *press = {true, false, e.GetPosition(), e.GetPosition()};
    // With the mouse captured, the motion and the release still arrive here when the pointer
    // leaves the picture during a drag. wxWidgets wants every capture paired with a release, which
    // the handler for button-up does.
    window->CaptureMouse();
    e.Skip();
  });
  window->Bind(wxEVT_MOTION, [&dialog, press, client](wxMouseEvent& e) {
    // LeftIsDown is asked as well as the stored state, so that a release this window never saw
    // does not turn later movement into a drag.
    if (press->down && e.LeftIsDown()) {
      constexpr int kDragSlop = 3;
      const wxPoint p = e.GetPosition();
      // A press at (10, 10) that moves to (13, 10) can still become a click; at (14, 10) it is a
      // drag, and stays one until the next press even if the pointer comes back.
      if (!press->dragging &&
          (std::abs(p.x - press->start.x) > kDragSlop || std::abs(p.y - press->start.y) > kDragSlop))
        press->dragging = true;
      if (press->dragging && p != press->last) {
        // Until the first dispatch last is still the point of the press, so the first drag step
        // also covers the pixels used up by the slop: in the example above it runs from (10, 10)
        // to (14, 10). Later steps join end to end.
        dialog.DispatchLeftDrag(client(press->last), client(p));
        press->last = p;
      }
    }
    e.Skip();
  });
  // The capture is given back and the press is closed before the dialog hears of the click, so the
  // dialog's code runs with the mouse free and no press pending. HasCapture is asked first because
  // the capture may already have been lost, and releasing one that is not held is an error in
  // wxWidgets.
  auto release = [&dialog, press, window, client](wxMouseEvent& e) {
    if (window->HasCapture()) window->ReleaseMouse();
    const bool click = press->down && !press->dragging;
    press->down = false;
    if (click) dialog.DispatchLeftClick(client(e.GetPosition()));
    e.Skip();
  };
  window->Bind(wxEVT_LEFT_UP, release);
  // The press that ends a double click is the double click's, not a click.
  window->Bind(wxEVT_LEFT_DCLICK, [press](wxMouseEvent& e) {
    press->down = false;
    // Handlers bound later run first, so on a picture this one runs ahead of the handler from
    // ForwardDoubleClick. Without Skip the event would end here and the dialog would get no double
    // click.
    e.Skip();
  });
  // wxWidgets expects a window that captures the mouse to handle the loss of it. Clearing down
  // makes sure that the interrupted press ends neither as a click nor as a drag.
  window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [press](wxMouseCaptureLostEvent&) { press->down = false; });
}

class ButtonControl : public WxControl {
 public:
  ButtonControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    button_ = new wxButton(parent, wxID_ANY, FromText(t.caption), Pos(px), Sz(px));
    // Makes this the button that Enter presses in the dialog.
    if (t.style & kStyleDefault) button_->SetDefault();
    button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { dialog_.DispatchClick(id()); });
  }
  wxWindow* window() const override { return button_; }

 private:
  wxButton* button_;
};

// The pattern used by the controls here that can be changed both by the user and by code: a setter
// holds a Quiet while it touches the widget, and the event handler asks quiet() before it
// dispatches, so the dialog hears of the user's changes and not of its own.
class CheckControl : public WxControl {
 public:
  CheckControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    check_ = new wxCheckBox(parent, wxID_ANY, FromText(t.caption), Pos(px), Sz(px));
    check_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      if (!quiet()) dialog_.DispatchClick(id());
    });
  }
  wxWindow* window() const override { return check_; }
  void SetChecked(bool on) override {
    Quiet q(*this);
    check_->SetValue(on);
  }
  bool IsChecked() const override { return check_->GetValue(); }

 private:
  wxCheckBox* check_;
};

// GTK keeps one button of every radio group checked, while a template's group
// may start with none (the save dialog's L1/L2/HI). Each group therefore starts
// with a hidden button of ours that holds the check when none of the real ones
// does.
constexpr const char* kRadioGroupHolder = "bitloom-radio-group-holder";

// Searches from the newest child backwards, so a button joins the group that was started last. It
// returns null when no group has been started under this parent. The cast relies on the holder's
// name being given to radio buttons alone, as RadioControl does.
wxRadioButton* LastGroupHolder(wxWindow* parent) {
  const wxWindowList& children = parent->GetChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if ((*it)->GetName() == kRadioGroupHolder) return static_cast<wxRadioButton*>(*it);
  }
  return nullptr;
}

class RadioControl : public WxControl {
 public:
  RadioControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    // Only the holder carries wxRB_GROUP; the real buttons created after it join its group by
    // order of creation. A template with L1 (group style), L2 and HI thus yields the holder, L1,
    // L2, HI as one group. Creating the controls in another order would change which buttons
    // exclude each other.
    if (t.style & kStyleGroup) {
      holder_ = new wxRadioButton(parent, wxID_ANY, wxString(), Pos(px), wxSize(0, 0), wxRB_GROUP,
                                  wxDefaultValidator, kRadioGroupHolder);
      holder_->Hide();
      // With the holder checked, no visible button of the new group is.
      holder_->SetValue(true);
    } else {
      holder_ = LastGroupHolder(parent);
    }
    radio_ = new wxRadioButton(parent, wxID_ANY, FromText(t.caption), Pos(px), Sz(px));
    radio_->SetValue(false);
    radio_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!quiet()) dialog_.DispatchClick(id());
    });
  }
  wxWindow* window() const override { return radio_; }
  void SetChecked(bool on) override {
    Quiet q(*this);
    if (on) {
      // Checking one button unchecks the rest of its group, the holder included.
      radio_->SetValue(true);
    } else if (radio_->GetValue() && holder_) {
      // A checked radio button cannot simply be cleared, so the check moves to the hidden holder.
      // This happens only if this button has the check; otherwise clearing it would take the check
      // from another button of the group. Without a holder the request is ignored.
      holder_->SetValue(true);
    }
  }
  bool IsChecked() const override { return radio_->GetValue(); }

 private:
  wxRadioButton* holder_ = nullptr;
  wxRadioButton* radio_;
};

class ChoiceControl : public WxControl {
 public:
  // The template's height is that of the dropped list; the closed box takes
  // the height the platform gives it.
  ChoiceControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    // The height of -1 asks for the platform's own height; px.height would make the closed box as
    // tall as its dropped list.
    choice_ = new wxChoice(parent, wxID_ANY, Pos(px), wxSize(px.width, -1));
    for (const char* entry : t.entries) choice_->Append(FromText(entry));
    choice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      if (!quiet()) dialog_.DispatchSelChange(id());
    });
  }
  wxWindow* window() const override { return choice_; }
  int AddItem(std::string_view text) override {
    Quiet q(*this);
    return choice_->Append(FromText(text));
  }
  int InsertItem(int index, std::string_view text) override {
    Quiet q(*this);
    // An index of -1 means append. An index equal to the count is also valid and inserts at the
    // end; anything else outside the list is refused with -1 before wxWidgets sees it.
    if (index == -1) return AddItem(text);
    if (index < 0 || index > ItemCount()) return -1;
    return choice_->Insert(FromText(text), static_cast<unsigned>(index));
  }
  int DeleteItem(int index) override {
    Quiet q(*this);
    if (index < 0 || index >= ItemCount()) return -1;
    choice_->Delete(static_cast<unsigned>(index));
    // Returns how many entries are left, so 0 is a success (the last entry went) and only -1 is a
    // failure.
    return ItemCount();
  }
  void ClearItems() override {
    Quiet q(*this);
    choice_->Clear();
  }
  int ItemCount() const override { return static_cast<int>(choice_->GetCount()); }
  std::string ItemText(int index) const override {
    return index >= 0 && index < ItemCount() ? ToText(choice_->GetString(static_cast<unsigned>(index)))
                                             : std::string();
  }
  int Selection() const override { return choice_->GetSelection(); }
  int Select(int index) override {
    Quiet q(*this);
    // An index outside the list, such as -1, clears the selection. The value returned is the
    // selection afterwards, which is then wxNOT_FOUND, that is -1.
    choice_->SetSelection(index >= 0 && index < ItemCount() ? index : wxNOT_FOUND);
    return Selection();
  }
  // With nothing selected, Selection() is -1 and ItemText turns that into an empty string.
  std::string Text() const override { return ItemText(Selection()); }
  // Moves the box and sets its width but keeps its present height, for the same reason as in the
  // constructor: the height in px is that of the dropped list.
  void Place(const Rect& px) override { choice_->SetSize(px.x, px.y, px.width, choice_->GetSize().y); }

 private:
  wxChoice* choice_;
};

class ListControl : public WxControl {
 public:
  ListControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    long style = (t.style & kStyleExtendedSel) ? wxLB_EXTENDED : wxLB_SINGLE;
    if (t.style & kStyleHScroll) style |= wxLB_HSCROLL;
    if (t.style & kStyleVScroll) style |= wxLB_ALWAYS_SB;
    list_ = new wxListBox(parent, wxID_ANY, Pos(px), Sz(px), 0, nullptr, style);
    // Has to follow the creation of the list box, since it works on the native handle.
    ClassicScrollBars(list_);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      if (!quiet()) dialog_.DispatchSelChange(id());
    });
    ForwardDoubleClick(d, list_);
  }
  wxWindow* window() const override { return list_; }
  int AddItem(std::string_view text) override {
    Quiet q(*this);
    return list_->Append(FromText(text));
  }
  int InsertItem(int index, std::string_view text) override {
    Quiet q(*this);
    if (index == -1) return AddItem(text);
    if (index < 0 || index > ItemCount()) return -1;
    return list_->Insert(FromText(text), static_cast<unsigned>(index));
  }
  // As in ChoiceControl, the result is the number of lines left, or -1 for an index outside the
  // list.
  int DeleteItem(int index) override {
    Quiet q(*this);
    if (index < 0 || index >= ItemCount()) return -1;
    list_->Delete(static_cast<unsigned>(index));
    return ItemCount();
  }
  void ClearItems() override {
    Quiet q(*this);
    list_->Clear();
  }
  int ItemCount() const override { return static_cast<int>(list_->GetCount()); }
  std::string ItemText(int index) const override {
    return index >= 0 && index < ItemCount() ? ToText(list_->GetString(static_cast<unsigned>(index)))
                                             : std::string();
  }
  int Selection() const override { return list_->GetSelection(); }
  int Select(int index) override {
    Quiet q(*this);
    list_->SetSelection(index >= 0 && index < ItemCount() ? index : wxNOT_FOUND);
    return Selection();
  }
  void SetItemSelected(int index, bool on) override {
    Quiet q(*this);
    // Changes this one line and leaves the others to the list's selection mode; an index outside
    // the list is ignored.
    if (index >= 0 && index < ItemCount()) list_->SetSelection(index, on);
  }
  bool IsItemSelected(int index) const override {
    return index >= 0 && index < ItemCount() && list_->IsSelected(index);
  }
  // The platform's list scrolls to its widest line by itself; the extent is
  // kept for those who ask.
  void SetHorizontalExtent(int pixels) override { extent_ = pixels; }
  int HorizontalExtent() const override { return extent_; }
  void UseListFont() override {
    list_->SetFont(ListFont());
    listFont_ = true;
  }
  bool UsesListFont() const override { return listFont_; }

 private:
  wxListBox* list_;
  int extent_ = 0;
  bool listFont_ = false;
};

// The content view's list, drawn by us: it scrolls both ways over every line
// with the wheel, the keyboard and its two scroll bars, as far to the right
// as the horizontal extent the window sets, and it draws only the lines in
// view, however many there are. Lines are selected as in a list of several
// choices (click, Ctrl+click, Shift+click, Ctrl+A); parts of a line can
// stand out in colour.
class TextListView : public wxScrolledCanvas {
 public:
  // wxWANTS_CHARS brings the canvas keys the dialog would otherwise use for moving between
  // controls. The full repaint on resize is needed because the band behind a selected line is as
  // wide as the client area.
  TextListView(wxWindow* parent, const Rect& px, long style)
      : wxScrolledCanvas(parent, wxID_ANY, Pos(px), Sz(px),
                         style | wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also keeps the system from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Measures the initial font so that lineHeight_ and charWidth_ are real before the first paint
    // or click. The list font, if wanted, replaces it later through the same method.
    UseFont(GetFont());
    ShowScrollbars(wxSHOW_SB_ALWAYS, wxSHOW_SB_ALWAYS);
    ClassicScrollBars(this);
    Bind(wxEVT_PAINT, &TextListView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // The key handler below only works while the canvas has the focus, so a click takes it, even
      // one below the last line that selects nothing.
      SetFocus();
      if (const int line = LineAt(e.GetPosition()); line >= 0)
        ClickLine(line, e.ControlDown(), e.ShiftDown());
      e.Skip();
    });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
      // A right click on a line outside the selection selects it, so that
      // the menu's Copy takes what was pointed at.
      SetFocus();
      if (const int line = LineAt(e.GetPosition()); line >= 0 && !IsSelected(line))
        ClickLine(line, false, false);
      e.Skip();
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      if (e.GetModifiers() == wxMOD_CONTROL && e.GetKeyCode() == 'A') {
        selected_.assign(lines_.size(), true);
        Refresh(false);
        if (onSelect_) onSelect_();
        return;
      }
      if (e.GetModifiers() == wxMOD_CONTROL && (e.GetKeyCode() == 'C' || e.GetKeyCode() == WXK_INSERT)) {
        if (onCopy_) onCopy_();
        return;
      }
      // Other keys go on to wxWidgets, which scrolls the canvas with the arrow and page keys;
      // without Skip they would be swallowed here.
      e.Skip();
    });
  }
  // The callback runs after a click or Ctrl+A, never from SetSelected or Clear. That is why the
  // control that owns this view can select lines from code without a Quiet.
  void OnSelect(std::function<void()> f) { onSelect_ = std::move(f); }
  void OnCopy(std::function<void()> f) { onCopy_ = std::move(f); }
  bool IsSelected(int line) const {
    // selected_ may be shorter than lines_, since Add extends only lines_. A line without an entry
    // counts as not selected.
    return line >= 0 && static_cast<std::size_t>(line) < selected_.size() &&
           selected_[static_cast<std::size_t>(line)];
  }
  void SetSelected(int line, bool on) {
    if (line < 0 || line >= Count()) return;
    // Brings selected_ up to the number of lines before writing; lines added since the last change
    // start unselected.
    selected_.resize(lines_.size(), false);
    selected_[static_cast<std::size_t>(line)] = on;
    Refresh(false);
  }
  void SetMarks(int line, std::span<const TextMark> marks) {
    if (line < 0 || line >= Count()) return;
    marks_.resize(lines_.size());
    // Replaces the marks the line had, and copies them, so the caller's span need not outlive the
    // call. An empty span removes them.
    marks_[static_cast<std::size_t>(line)].assign(marks.begin(), marks.end());
    Refresh(false);
  }
  std::vector<TextMark> Marks(int line) const {
    return line >= 0 && static_cast<std::size_t>(line) < marks_.size()
               ? marks_[static_cast<std::size_t>(line)]
               : std::vector<TextMark>{};
  }

  void UseFont(const wxFont& font) {
    SetFont(font);
    wxClientDC dc(this);
    dc.SetFont(font);
    // Both measures are kept at 1 or more because LineAt and OnPaint divide by the line height and
    // both serve as scroll units. The width of a space stands for every character, which holds
    // only for a font of fixed pitch.
    lineHeight_ = std::max(1, dc.GetCharHeight());
    charWidth_ = std::max(1, dc.GetTextExtent(" ").x);
    Update();
  }
  // A fill adds thousands of lines in a row: the scroll bars are set once,
  // when the window next looks at its messages (or is asked where it is).
  void Add(const wxString& line) {
    lines_.push_back(line);
    // One Flush is queued for a whole run of additions: after 5000 calls in a row the scroll range
    // is computed once. If Top() or SetTop() flushes earlier, the queued call finds pending_ false
    // and does nothing.
    if (pending_) return;
    pending_ = true;
    CallAfter([this] { Flush(); });
  }
  void Clear() {
    lines_.clear();
    selected_.clear();
    marks_.clear();
    // The anchor must not point at a line that is gone, or the next Shift+click would select a
    // range from it.
    anchor_ = 0;
    Scroll(0, 0);
    Update();
  }
  void Flush() {
    if (pending_) Update();
  }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Does not check the index; callers test it against Count() first.
  const wxString& Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  void SetExtent(int pixels) {
    extent_ = std::max(0, pixels);
    Update();
  }
  int Top() {
    // The scroll position depends on the virtual size, so lines still waiting for their scroll
    // range are counted in first. One vertical scroll unit is one line, which makes the view's
    // start the index of the top line.
    Flush();
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    return y;
  }
  void SetTop(int index) {
    Flush();
    // The -1 leaves the horizontal position alone. The inner max makes an empty list clamp to 0
    // and not to -1. Without the Flush before it, a jump to a line just added would stop at the
    // end of the old range.
    Scroll(-1, std::clamp(index, 0, std::max(0, Count() - 1)));
  }
  // The line under a point of the client area, or -1 below the last one.
  int LineAt(wxPoint client) {
    const int line = Top() + client.y / lineHeight_;
    return line >= 0 && line < Count() ? line : -1;
  }

 private:
  // The scroll units are one character across and one line down.
  void Update() {
    // Every path that sets the scroll range clears the flag here, so a Flush that is still queued
    // becomes a no-op. wxWindow has an Update of its own, which repaints at once; within this
    // class the name means this method, which only invalidates.
    pending_ = false;
    SetScrollRate(charWidth_, lineHeight_);
    SetVirtualSize(extent_, Count() * lineHeight_);
    Refresh(false);
  }
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
    // The background is cleared before DoPrepareDC shifts the origin. From then on coordinates are
    // those of the whole list, so line i is drawn at i * lineHeight_ wherever the view is scrolled
    // to.
    dc.Clear();
    DoPrepareDC(dc);
    dc.SetFont(GetFont());
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour selectedBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const int first = Top();
    // The division drops a partly visible line, hence the extra two: a client area 100 pixels high
    // with 16-pixel lines gives 6 + 2 = 8, which covers the 7 lines that can show.
    const int shown = GetClientSize().y / lineHeight_ + 2;
    // The selection band has to reach the right edge both when the view is wider than the extent
    // and when it is scrolled fully to the right; the extra character covers rounding to whole
    // scroll units.
    const int width = std::max(extent_, GetClientSize().x) + charWidth_;
    for (int i = first; i < std::min(Count(), first + shown); ++i) {
      const bool selected = IsSelected(i);
      if (selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(selectedBack));
        dc.DrawRectangle(0, i * lineHeight_, width, lineHeight_);
      }
      const wxString& line = Line(i);
      dc.SetTextForeground(selected ? selectedText : text);
      dc.DrawText(line, 2, i * lineHeight_);
      // Marked parts over the plain text, in the list font's fixed pitch.
      for (const TextMark& m : Marks(i)) {
        // A negative end means the end of the line, and one beyond the line is cut back to it. In
        // a line of 10 characters a mark from 4 to -1 covers characters 4 to 9; a mark that starts
        // at 12 is skipped by the next test.
        const int end = m.end < 0 ? static_cast<int>(line.length())
                                  : std::min<int>(m.end, static_cast<int>(line.length()));
        if (m.begin >= end) continue;
        dc.SetTextForeground(MarkColour(m.colour, selected));
        // The coloured text is drawn exactly over the same characters of the plain line, which
        // starts at x = 2. With characters 8 pixels wide, a mark at 4 starts at 2 + 4 * 8 = 34. A
        // font of varying widths would put the two out of step.
        dc.DrawText(line.Mid(static_cast<std::size_t>(m.begin), static_cast<std::size_t>(end - m.begin)),
                    2 + m.begin * charWidth_, i * lineHeight_);
      }
    }
  }
  static wxColour MarkColour(TextColour c, bool selected) {
    switch (c) {
      // Selected lines get a pale tone because the dark one is hard to read on the highlight
      // colour.
      case TextColour::Fault: return selected ? wxColour(255, 200, 200) : wxColour(200, 0, 0);
      case TextColour::Uncertain: return selected ? wxColour(255, 190, 255) : wxColour(190, 0, 190);
      default: return wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    }
  }
  void ClickLine(int line, bool ctrl, bool shift) {
    // Lines may have been added since the last selection change, so the flags are extended before
    // any of them is indexed.
    selected_.resize(lines_.size(), false);
    if (shift) {
      // Shift replaces the selection by the range from the anchor and leaves the anchor where it
      // is. With the anchor at 5, Shift+click on 8 selects 5 to 8, and Shift+click on 3 then
      // selects 3 to 5. Shift is tested first, so it wins over Ctrl.
      const int lo = std::min(anchor_, line), hi = std::max(anchor_, line);
      for (int i = 0; i < Count(); ++i) selected_[static_cast<std::size_t>(i)] = i >= lo && i <= hi;
    } else if (ctrl) {
      selected_[static_cast<std::size_t>(line)] = !selected_[static_cast<std::size_t>(line)];
      anchor_ = line;
    } else {
      std::fill(selected_.begin(), selected_.end(), false);
      selected_[static_cast<std::size_t>(line)] = true;
      anchor_ = line;
    }
    Refresh(false);
    if (onSelect_) onSelect_();
  }

  std::vector<wxString> lines_;
  // This and marks_ run parallel to lines_ by index. They may be shorter, never longer, and
  // missing entries mean unselected and unmarked.
  std::vector<bool> selected_;
  std::vector<std::vector<TextMark>> marks_;
  // The line of the last plain or Ctrl+click, from which Shift+click measures its range.
  int anchor_ = 0;
  std::function<void()> onSelect_;
  std::function<void()> onCopy_;
  bool pending_ = false;  // lines added since the scroll bars were last set
  int extent_ = 0;
  int lineHeight_ = 1;
  int charWidth_ = 1;
};

class TextListControl : public WxControl {
 public:
  TextListControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    view_ = new TextListView(parent, px, (t.style & kStyleBorder) ? wxBORDER_SIMPLE : wxBORDER_THEME);
    view_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      // The dialog hears of a double click twice: first as a point in its client pixels, then, if
      // a line lies under the pointer, as that line's index. The line is looked up after the first
      // dispatch, so it reflects any scrolling done there.
      const wxPoint client = view_->GetParent()->ScreenToClient(view_->ClientToScreen(e.GetPosition()));
      dialog_.DispatchDoubleClick({client.x, client.y});
      if (const int line = view_->LineAt(e.GetPosition()); line >= 0)
        dialog_.DispatchLineDoubleClick(id(), line);
      e.Skip();
    });
    view_->OnSelect([this] { dialog_.DispatchSelChange(id()); });
    view_->OnCopy([this] { dialog_.DispatchCopy(id()); });
  }
  void SetItemSelected(int index, bool on) override { view_->SetSelected(index, on); }
  bool IsItemSelected(int index) const override { return view_->IsSelected(index); }
  void SetItemMarks(int index, std::span<const TextMark> marks) override { view_->SetMarks(index, marks); }
  std::vector<TextMark> ItemMarks(int index) const override { return view_->Marks(index); }
  wxWindow* window() const override { return view_; }
  int AddItem(std::string_view text) override {
    view_->Add(FromText(text));
    // The line counts at once, although the scroll bars follow later, so the index returned can be
    // used straight away for marks or selection.
    return ItemCount() - 1;
  }
  void ClearItems() override { view_->Clear(); }
  int ItemCount() const override { return view_->Count(); }
  std::string ItemText(int index) const override {
    return index >= 0 && index < ItemCount() ? ToText(view_->Line(index)) : std::string();
  }
  void SetHorizontalExtent(int pixels) override {
    // Keeps the value as given, while the view treats a negative one as 0.
    extent_ = pixels;
    view_->SetExtent(pixels);
  }
  int HorizontalExtent() const override { return extent_; }
  void UseListFont() override {
    view_->UseFont(ListFont());
    listFont_ = true;
  }
  bool UsesListFont() const override { return listFont_; }
  int TopIndex() const override { return view_->Top(); }
  void SetTopIndex(int index) override { view_->SetTop(index); }

 private:
  TextListView* view_;
  int extent_ = 0;
  bool listFont_ = false;
};

class TabsControl : public WxControl {
 public:
  TabsControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    book_ = new wxNotebook(parent, wxID_ANY, Pos(px), Sz(px));
    book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
      // Notebook events travel up through parent windows, so the sender is compared to ignore one
      // from a notebook nested inside this one.
      if (!quiet() && e.GetEventObject() == book_) dialog_.DispatchTabChange(id());
    });
  }
  wxWindow* window() const override { return book_; }
  int InsertItem(int index, std::string_view text) override {
    Quiet q(*this);
    if (index == -1) index = ItemCount();
    if (index < 0 || index > ItemCount()) return -1;
    // Each tab needs a page; the pages stay empty, the content is a sibling
    // that lies over them. An empty label has no window of its own, so over
    // the content the pages take no click, wheel turn or tooltip.
    book_->InsertPage(static_cast<std::size_t>(index), new wxStaticText(book_, wxID_ANY, wxString()),
                      FromText(text));
    return index;
  }
  int AddItem(std::string_view text) override { return InsertItem(-1, text); }
  int DeleteItem(int index) override {
    Quiet q(*this);
    if (index < 0 || index >= ItemCount()) return -1;
    // Deletes the page window as well as the tab. The notebook may select another tab while doing
    // so, which the Quiet keeps from the dialog.
    book_->DeletePage(static_cast<std::size_t>(index));
    return ItemCount();
  }
  void ClearItems() override {
    Quiet q(*this);
    book_->DeleteAllPages();
  }
  int ItemCount() const override { return static_cast<int>(book_->GetPageCount()); }
  std::string ItemText(int index) const override {
    return index >= 0 && index < ItemCount() ? ToText(book_->GetPageText(static_cast<std::size_t>(index)))
                                             : std::string();
  }
  int Selection() const override { return book_->GetSelection(); }
  int Select(int index) override {
    Quiet q(*this);
    // ChangeSelection sends no page events, unlike SetSelection. An index outside the tabs leaves
    // the current tab selected, where the lists would clear their selection.
    if (index >= 0 && index < ItemCount()) book_->ChangeSelection(static_cast<std::size_t>(index));
    return Selection();
  }

 private:
  wxNotebook* book_;
};

class ScrollControl : public WxControl {
 public:
  ScrollControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    bar_ = new wxScrollBar(parent, wxID_ANY, Pos(px), Sz(px), wxSB_HORIZONTAL);
    Apply(0);
    // Builds the handler for one kind of step. The inner lambda copies the code and this, so it
    // does not depend on the local step after the constructor ends. Each such step is complete in
    // itself, so EndScroll follows at once, with the position read afresh in case the dialog moved
    // the thumb.
    auto step = [this](ScrollCode code) {
      return [this, code](wxScrollEvent&) {
        if (quiet()) return;
        dialog_.DispatchScroll(id(), code, ScrollPos());
        dialog_.DispatchScroll(id(), ScrollCode::EndScroll, ScrollPos());
      };
    };
    bar_->Bind(wxEVT_SCROLL_LINEUP, step(ScrollCode::LineLeft));
    bar_->Bind(wxEVT_SCROLL_LINEDOWN, step(ScrollCode::LineRight));
    bar_->Bind(wxEVT_SCROLL_PAGEUP, step(ScrollCode::PageLeft));
    bar_->Bind(wxEVT_SCROLL_PAGEDOWN, step(ScrollCode::PageRight));
    bar_->Bind(wxEVT_SCROLL_TOP, step(ScrollCode::Left));
    bar_->Bind(wxEVT_SCROLL_BOTTOM, step(ScrollCode::Right));
    bar_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) {
      // During a drag the position is taken from the event; min_ turns the bar's offset into the
      // dialog's value. EndScroll waits for the release.
      if (!quiet()) dialog_.DispatchScroll(id(), ScrollCode::ThumbTrack, e.GetPosition() + min_);
    });
    bar_->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& e) {
      if (quiet()) return;
      dialog_.DispatchScroll(id(), ScrollCode::ThumbPosition, e.GetPosition() + min_);
      dialog_.DispatchScroll(id(), ScrollCode::EndScroll, ScrollPos());
    });
  }
  wxWindow* window() const override { return bar_; }
  void SetScrollRange(int min, int max) override {
    min_ = min;
    // A maximum below the minimum collapses the range to one position, which keeps the clamps here
    // and in SetScrollPos valid.
    max_ = std::max(min, max);
    Apply(std::clamp(ScrollPos(), min_, max_));
  }
  void SetScrollPos(int pos) override { Apply(std::clamp(pos, min_, max_)); }
  int ScrollPos() const override { return bar_->GetThumbPosition() + min_; }

 private:
  void Apply(int pos) {
    Quiet q(*this);
    // wxScrollBar counts from 0, so positions are shifted by min_. For 10 to 50 the range is 41
    // and, with a thumb of size 1, the bar runs from 0 to 40; position 20 is offset 10 and a page
    // is 41 / 16 = 2. The max keeps a page from being 0 on short ranges.
    const int range = max_ - min_ + 1;
    bar_->SetScrollbar(pos - min_, 1, range, std::max(1, range / 16));
  }
  wxScrollBar* bar_;
  int min_ = 0;
  int max_ = 100;
};

// Two arrows on top of each other. The upper one steps back (delta -1), the
// lower one forward (+1), as the entries of the list beside it run downwards.
class SpinArrows : public wxWindow {
 public:
  SpinArrows(wxWindow* parent, const Rect& px, std::function<void(int)> step)
      : wxWindow(parent, wxID_ANY, Pos(px), Sz(px), wxBORDER_NONE | wxWANTS_CHARS), step_(std::move(step)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SpinArrows::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      pressed_ = e.GetY() < GetClientSize().y / 2 ? -1 : +1;
      Refresh();
      step_(pressed_);
    });
    // The second press of a quick pair arrives as a double click and not as another press, so it
    // has to step too; otherwise fast clicking would lose steps.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { step_(e.GetY() < GetClientSize().y / 2 ? -1 : +1); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
      pressed_ = 0;
      Refresh();
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      if (arrowKeys_ && e.GetKeyCode() == WXK_UP) {
        step_(-1);
      } else if (arrowKeys_ && e.GetKeyCode() == WXK_DOWN) {
        step_(+1);
      } else {
        e.Skip();
      }
    });
  }
  // Set by the owner after construction. While false, the up and down keys are passed on like any
  // other key.
  bool arrowKeys_ = false;

 private:
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const int half = size.y / 2;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour ink = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    for (int part = 0; part < 2; ++part) {
      // The lower half takes the odd pixel: at a height of 21 the halves are 10 and 11.
      const wxRect r(0, part * half, size.x, part == 0 ? half : size.y - half);
      const bool down = pressed_ == (part == 0 ? -1 : +1);
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.SetBrush(wxBrush(down ? face.ChangeLightness(85) : face));
      dc.DrawRectangle(r);
      const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      // Half the width of the arrow, at least 2 pixels so that it stays visible. A half of 16 by
      // 10 gives min(16, 20) / 4 = 4, and for the upper one the corners (4, 7), (12, 7) and the
      // tip (8, 2).
      const int w = std::max(2, std::min(r.width, r.height * 2) / 4);
      const wxPoint up[] = {{cx - w, cy + w / 2}, {cx + w, cy + w / 2}, {cx, cy - w / 2 - 1}};
      const wxPoint dn[] = {{cx - w, cy - w / 2}, {cx + w, cy - w / 2}, {cx, cy + w / 2 + 1}};
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(ink));
      dc.DrawPolygon(3, part == 0 ? up : dn);
    }
  }
  std::function<void(int)> step_;
  int pressed_ = 0;
};

class UpDownControl : public WxControl {
 public:
  UpDownControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    arrows_ = new SpinArrows(parent, px, [this](int delta) {
      if (IsEnabled()) dialog_.DispatchUpDown(id(), delta);
    });
    arrows_->arrowKeys_ = (t.style & kStyleArrowKeys) != 0;
  }
  wxWindow* window() const override { return arrows_; }
  void Enable(bool on) override {
    arrows_->Enable(on);
    // The arrows are drawn by our own code, which picks the ink by IsEnabled(), so a change of
    // state needs a repaint.
    arrows_->Refresh();
  }

 private:
  SpinArrows* arrows_;
};

class EditControl : public WxControl {
 public:
  EditControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    long style = (t.style & kStyleRight) ? wxTE_RIGHT : wxTE_LEFT;
    // The caption goes in before the handlers are bound, so the initial text is not reported to
    // the dialog as an edit.
    text_ = new wxTextCtrl(parent, wxID_ANY, FromText(t.caption), Pos(px), Sz(px), style);
    if (t.style & kStyleNumber) {
      text_->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        // Lets through digits, control characters such as Backspace and Tab, Delete, special keys
        // such as the arrows, and anything with a modifier, so that shortcuts still work. The rest
        // is dropped by not calling Skip: '7' is typed, 'a' is not. Text set through SetText does
        // not pass here.
        if ((key >= '0' && key <= '9') || key < WXK_SPACE || key == WXK_DELETE || key > WXK_START ||
            e.HasModifiers()) {
          e.Skip();
        }
      });
    }
    text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!quiet()) dialog_.DispatchEditChange(id());
    });
  }
  wxWindow* window() const override { return text_; }
  void SetText(std::string_view text) override {
    Quiet q(*this);
    // ChangeValue, unlike SetValue, sends no text event.
    text_->ChangeValue(FromText(text));
  }
  std::string Text() const override { return ToText(text_->GetValue()); }

 private:
  wxTextCtrl* text_;
};

class StaticTextControl : public WxControl {
 public:
  StaticTextControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    long align = (t.style & kStyleCentre)  ? wxALIGN_CENTRE_HORIZONTAL
                 : (t.style & kStyleRight) ? wxALIGN_RIGHT
                                           : wxALIGN_LEFT;
    if (t.style & kStyleSunken) {
      // A sunken field: a bordered panel with the label centred inside it.
      frame_ = new wxPanel(parent, wxID_ANY, Pos(px), Sz(px), wxBORDER_SUNKEN);
      const wxSize inner = frame_->GetClientSize();
      // wxST_NO_AUTORESIZE keeps the label at the full width when its text changes; a label shrunk
      // to its text would have no room in which to centre or align right.
      label_ = new wxStaticText(frame_, wxID_ANY, "", wxPoint(0, 0), inner, align | wxST_NO_AUTORESIZE);
      frame_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        label_->SetSize(frame_->GetClientSize());
        e.Skip();
      });
    } else {
      label_ = new wxStaticText(parent, wxID_ANY, "", Pos(px), Sz(px), align | wxST_NO_AUTORESIZE);
    }
    // The label is created empty and filled here, so that the caption goes through the same choice
    // about '&' as later texts. It must come after label_ is set.
    SetText(t.caption);
  }
  wxWindow* window() const override { return frame_ ? static_cast<wxWindow*>(frame_) : label_; }
  void SetText(std::string_view text) override {
    // With the no-prefix style '&' is an ordinary character: "A&B" shows as it stands. Without it,
    // SetLabel takes '&' as the mark of a shortcut letter and shows AB.
    if (tmpl_.style & kStyleNoPrefix) {
      label_->SetLabelText(FromText(text));
    } else {
      label_->SetLabel(FromText(text));
    }
    if (frame_) label_->SetSize(frame_->GetClientSize());
  }
  std::string Text() const override {
    // The getter has to match the setter. SetLabelText stores "A&B" with its '&' escaped, and
    // GetLabelText undoes that, so the caller gets back what was set.
    return ToText((tmpl_.style & kStyleNoPrefix) ? label_->GetLabelText() : label_->GetLabel());
  }
  void SetToolTip(std::string_view text) override {
    WxControl::SetToolTip(text);
    // The label covers the inside of the panel, so the pointer is over the label and the panel's
    // own tooltip would not show there.
    if (frame_) label_->SetToolTip(FromText(text));
  }

 private:
  wxPanel* frame_ = nullptr;
  wxStaticText* label_ = nullptr;
};

// Paints a bitmap at its own size at the top left of its client area, or,
// when scaling, stretched over the whole client area pixel by pixel (nearest
// neighbour), so that a small palette picture stays crisp at any size.
class ImageView : public wxWindow {
 public:
  ImageView(wxWindow* parent, const Rect& px, long style, bool scale)
      : wxWindow(parent, wxID_ANY, Pos(px), Sz(px), style | wxFULL_REPAINT_ON_RESIZE), scale_(scale) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxAutoBufferedPaintDC dc(this);
      dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
      dc.Clear();
      if (!image_.IsOk()) return;
      const wxSize size = GetClientSize();
      if (!scale_) {
        dc.DrawBitmap(wxBitmap(image_), 0, 0, true);
        return;
      }
      if (size.x <= 0 || size.y <= 0) return;
      // The stretched bitmap is made again only when the client size has changed or Show has
      // dropped it, so ordinary repaints do not scale.
      if (!scaled_.IsOk() || scaled_.GetWidth() != size.x || scaled_.GetHeight() != size.y)
        scaled_ = wxBitmap(image_.Scale(size.x, size.y, wxIMAGE_QUALITY_NEAREST));
      dc.DrawBitmap(scaled_, 0, 0, true);
    });
  }
  void Show(const wxImage& image) {
    // A wxImage shares its pixels when assigned, and BitmapControl passes one that merely points
    // into a buffer it is about to free. The deep copy is what lets the picture outlive the call.
    image_ = image.Copy();
    scaled_ = wxBitmap();
    Refresh(false);
  }
  wxSize ImageSize() const { return image_.IsOk() ? image_.GetSize() : wxSize(0, 0); }

 private:
  wxImage image_;
  wxBitmap scaled_;  // image_ at the client size, made when first painted at it
  bool scale_;
};

class BitmapControl : public WxControl {
 public:
  BitmapControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    const long style = (t.style & kStyleSunken)   ? wxBORDER_SUNKEN
                       : (t.style & kStyleBorder) ? wxBORDER_SIMPLE
                                                  : wxBORDER_NONE;
    view_ = new ImageView(parent, px, style, true);
    ForwardDoubleClick(d, view_);
    ForwardPointer(d, view_);
    // Has to follow the creation of view_, which SetImage writes to.
    if (!t.bitmap.empty()) SetImage(t.bitmap);
  }
  wxWindow* window() const override { return view_; }
  // Leaves out the border, unlike the base version, so that it matches the client area over which
  // ImageView stretches the picture.
  Rect Geometry() const override {  // the image's place: the client area
    const wxPoint origin = view_->GetParent()->ScreenToClient(view_->ClientToScreen(wxPoint(0, 0)));
    const wxSize size = view_->GetClientSize();
    return {origin.x, origin.y, size.x, size.y};
  }
  void SetImage(std::span<const std::uint8_t> dib) override {
    const auto parsed = ParseDib4(dib);
    // Data that cannot be parsed leaves the picture shown before in place.
    if (!parsed) return;
    std::vector<std::uint8_t> rgb = DibToRgbTopDown(*parsed);
    // The final true tells wxImage that the pixels stay ours, so it neither copies nor frees them.
    // That works because Show copies them while rgb is still alive.
    view_->Show(wxImage(parsed->width, parsed->height, rgb.data(), true));
  }
  Size ImageSize() const override {
    const wxSize s = view_->ImageSize();
    return {s.x, s.y};
  }

 private:
  ImageView* view_;
};

class IconControl : public WxControl {
 public:
  IconControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    view_ = new ImageView(parent, px, wxBORDER_NONE, false);
    if (t.icon && !t.icon->images.empty()) {
      // Takes the first image of the icon, so the order of the list decides which size is shown;
      // ImageView draws it unscaled.
      const IconImage& largest = t.icon->images.front();
      std::vector<std::uint8_t> rgba = IconToRgba(largest, t.icon->palette);
      wxImage image(largest.size, largest.size);
      // The alpha channel must exist before SetAlpha is called on it.
      image.InitAlpha();
      for (int y = 0; y < largest.size; ++y) {
        for (int x = 0; x < largest.size; ++x) {
          // Four bytes a pixel, row by row from the top: in an image 16 wide, pixel (3, 2) starts
          // at (2 * 16 + 3) * 4 = 140.
          const std::uint8_t* p = &rgba[static_cast<std::size_t>(y * largest.size + x) * 4];
          image.SetRGB(x, y, p[0], p[1], p[2]);
          image.SetAlpha(x, y, p[3]);
        }
      }
      view_->Show(image);
    }
  }
  wxWindow* window() const override { return view_; }

 private:
  ImageView* view_;
};

class GroupControl : public WxControl {
 public:
  GroupControl(Dialog& d, wxWindow* parent, const ControlTemplate& t, const Rect& px) : WxControl(d, t) {
    box_ = new wxStaticBox(parent, wxID_ANY, FromText(t.caption), Pos(px), Sz(px));
  }
  wxWindow* window() const override { return box_; }

 private:
  wxStaticBox* box_;
};

}  // namespace

void ToolTipTimeout::Set(wxWindow* window, const wxString& text) {
  text_ = text;
  // The handlers are bound once for a window; later calls for the same one only change the text.
  // Both capture this, so the object has to live as long as the window sends events.
  if (window_ != window) {
    window_ = window;
    hidden_ = false;
    window->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      // Each movement starts the timer anew, so the tip goes kHideAfterMs after the pointer last
      // moved. Once it is hidden, movement no longer starts the timer.
      if (!hidden_) StartOnce(kHideAfterMs);
      e.Skip();
    });
    window->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
      Stop();
      // Leaving the window puts the tooltip back, with the latest text, ready for the next visit.
      if (hidden_) {
        hidden_ = false;
        window_->SetToolTip(text_);
      }
      e.Skip();
    });
  }
  // While the tip is hidden a new text is only stored; setting it now could bring the tip back
  // under a resting pointer.
  if (!hidden_) window->SetToolTip(text);
}

void ToolTipTimeout::Notify() {
  if (!window_) return;
  // Set so that further movement does not restart the timer, and so that the leave handler knows
  // it has a tooltip to restore.
  hidden_ = true;
  window_->UnsetToolTip();
}

Rect WxControl::Geometry() const {
  // The outer rectangle, borders included, in the parent's client pixels.
  const wxRect r = window()->GetRect();
  return {r.x, r.y, r.width, r.height};
}

// The widget belongs to parent, while the caller owns the WxControl returned. The widget's
// handlers point back to that object, so it must be kept for as long as the widget can send
// events. Controls have to be made in template order, because radio buttons find their group that
// way.
std::unique_ptr<WxControl> MakeControl(Dialog& dialog, wxWindow* parent, const ControlTemplate& t,
                                       DialogBaseUnits base) {
  const Rect px = DuToPixels(t.rect, base);
  std::unique_ptr<WxControl> control;
  // There is no default case: a new ControlKind needs a line here, since the code after the switch
  // uses control.
  switch (t.kind) {
    case ControlKind::PushButton: control = std::make_unique<ButtonControl>(dialog, parent, t, px); break;
    case ControlKind::CheckBox: control = std::make_unique<CheckControl>(dialog, parent, t, px); break;
    case ControlKind::RadioButton: control = std::make_unique<RadioControl>(dialog, parent, t, px); break;
    case ControlKind::DropDownList: control = std::make_unique<ChoiceControl>(dialog, parent, t, px); break;
    case ControlKind::ListBox:  // one that cannot highlight a line is only text
      if (t.style & kStyleNoSel) {
        control = std::make_unique<TextListControl>(dialog, parent, t, px);
      } else {
        control = std::make_unique<ListControl>(dialog, parent, t, px);
      }
      break;
    case ControlKind::TabControl: control = std::make_unique<TabsControl>(dialog, parent, t, px); break;
    case ControlKind::HScrollBar: control = std::make_unique<ScrollControl>(dialog, parent, t, px); break;
    case ControlKind::UpDown: control = std::make_unique<UpDownControl>(dialog, parent, t, px); break;
    case ControlKind::Edit: control = std::make_unique<EditControl>(dialog, parent, t, px); break;
    case ControlKind::StaticText: control = std::make_unique<StaticTextControl>(dialog, parent, t, px); break;
    case ControlKind::StaticBitmap: control = std::make_unique<BitmapControl>(dialog, parent, t, px); break;
    case ControlKind::StaticIcon: control = std::make_unique<IconControl>(dialog, parent, t, px); break;
    case ControlKind::GroupBox: control = std::make_unique<GroupControl>(dialog, parent, t, px); break;
  }
  // Done through the virtual Enable once the object is complete, so that an override such as
  // UpDownControl's takes part.
  if (t.style & kStyleDisabled) control->Enable(false);
  return control;
}

}  // namespace bitloom::ui::wx
