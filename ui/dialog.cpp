/*
 * Runs a dialog's window through a backend peer and routes what the user does to handlers
 * registered by control or message number. Create obtains the peer and then lets OnInitDialog set
 * the dialog up; from there the Dispatch calls look up a handler and do nothing, or answer 0, when
 * there is none. All window state hangs on peer_, which is null before Create and after
 * DestroyWindow. Helpers alongside parse numeric edit text and convert between client points and
 * image pixels.
 */
#include "ui/dialog.h"

#include <cstdio>
#include <cstdlib>

#include "ui/services.h"

namespace bitloom::ui {

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return "push button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::RadioButton: return "radio button";
    case ControlKind::DropDownList: return "drop-down list";
    case ControlKind::ListBox: return "list box";
    case ControlKind::TabControl: return "tab control";
    case ControlKind::HScrollBar: return "scroll bar";
    case ControlKind::UpDown: return "up-down";
    case ControlKind::Edit: return "edit";
    case ControlKind::StaticText: return "static text";
    case ControlKind::StaticBitmap: return "static bitmap";
    case ControlKind::StaticIcon: return "static icon";
    case ControlKind::GroupBox: return "group box";
  }
  // Reached only by a value outside the cases above; Peer's abort message still gets something to
  // print.
  return "control";
}

std::uint32_t ParseUnsigned(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Checking after each digit keeps the 64-bit value from ever wrapping, however long the text:
    // 4294967295 passes, while 4294967296 returns 0 at its last digit.
    if (value > 0xFFFFFFFFu) return 0;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // No digits means empty or blank text; an early stop means something else follows, as in "12a"
  // or "1 2".
  if (digits == 0 || i != text.size()) return 0;
  return static_cast<std::uint32_t>(value);
}

namespace {

// Rounds towards minus infinity, so that points left of or above the image
// map to negative pixels.
int FloorDiv(long long a, long long b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

}  // namespace

Point StaticBitmap::ImagePixelAt(Point client, Rect area, Size image) {
  // An area without size would divide by zero below; -1 lies outside any image.
  if (area.width <= 0 || area.height <= 0) return {-1, -1};
  // Widened before multiplying so the product cannot overflow int. With a 100 pixel image over a
  // 200 pixel area, one point left of the area gives -100 / 200, floored to -1; plain division
  // would give 0, a pixel inside the image.
  return {FloorDiv(static_cast<long long>(client.x - area.x) * image.width, area.width),
          FloorDiv(static_cast<long long>(client.y - area.y) * image.height, area.height)};
}

Point StaticBitmap::ClientPointOf(Point pixel) const {
  const Rect area = peer_->Geometry();
  const Size image = peer_->ImageSize();
  if (image.width <= 0 || image.height <= 0) return {area.x, area.y};
  // The first client point whose pixel is this one: the ceiling of where it starts.
  const auto first = [](int p, int areaSize, int imageSize) {
    // Image 400 wide over an area of 300, pixel 5: (1500 + 399) / 400 = 4, and point 4 maps back
    // to pixel 5. Rounding down would give 3, which shows pixel 4.
    return static_cast<int>((static_cast<long long>(p) * areaSize + imageSize - 1) / imageSize);
  };
  return {area.x + first(pixel.x, area.width, image.width),
          area.y + first(pixel.y, area.height, image.height)};
}

Dialog::Dialog(const DialogTemplate& tmpl, Dialog* owner) : template_(tmpl), owner_(owner) {}

// The window code releases its state in DestroyWindow; here only the window
// itself can be left, when a dialog object dies while its window still stands.
Dialog::~Dialog() { peer_.reset(); }

// Fails if a window already stands. peer_ is set before OnInitDialog runs, because control lookups
// there go through it.
bool Dialog::Create() {
  if (peer_) return false;
  peer_ = CurrentBackend().CreateDialogPeer(*this, template_, owner_);
  if (!peer_) return false;
  OnInitDialog();
  return true;
}

bool Dialog::CreateModeless() {
  if (!Create()) return false;
  // OnInitDialog may already have destroyed the window, so a successful Create does not guarantee
  // a peer.
  if (peer_) peer_->ShowModeless();
  return true;
}

int Dialog::RunModal() {
  if (!Create()) return -1;
  inModalLoop_ = true;
  const int result = peer_->RunModalLoop();
  inModalLoop_ = false;
  // Goes through DestroyWindow rather than resetting peer_, since that is where window code
  // releases its state.
  if (peer_) DestroyWindow();
  return result;
}

// Only tells the peer to end the modal loop; the window stands until RunModal takes it down.
void Dialog::EndDialog(int result) {
  if (peer_) peer_->EndModal(result);
}

bool Dialog::OnInitDialog() { return true; }
void Dialog::OnOK() { EndDialog(kIdOk); }
void Dialog::OnCancel() { EndDialog(kIdCancel); }

bool Dialog::DestroyWindow() {
  if (!peer_) return false;
  peer_.reset();
  return true;
}

void Dialog::OnSysCommand(unsigned, std::intptr_t) {}
void Dialog::OnDoubleClick(Point) {}
void Dialog::OnMouseWheel(Point, int, bool) {}
void Dialog::OnLeftClick(Point) {}
void Dialog::OnLeftDrag(Point, Point) {}

void Dialog::DispatchCopy(int id) {
  if (auto it = copies_.find(id); it != copies_.end()) it->second();
}

void Dialog::AppendContextMenuItem(unsigned command, std::string_view text) {
  if (peer_) peer_->AppendContextMenuItem(command, text);
}
void Dialog::OnDropFiles(const std::vector<std::string>&) {}

// The setters here use peer_ unchecked and need a created window; the getters and PostMessage also
// work without one.
void Dialog::SetWindowText(std::string_view text) { peer_->SetTitle(text); }
std::string Dialog::GetWindowText() const { return peer_ ? peer_->Title() : std::string(); }
void Dialog::SetIcon(const IconResource& icon) { peer_->SetIcon(icon); }
bool Dialog::HasSystemMenu() const { return peer_ && peer_->HasSystemMenu(); }
void Dialog::AppendSystemMenuItem(unsigned command, std::string_view text) {
  peer_->AppendSystemMenuItem(command, text);
}
void Dialog::CheckSystemMenuItem(unsigned command, bool checked) {
  peer_->CheckSystemMenuItem(command, checked);
}
void Dialog::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (peer_) peer_->Post(message, wParam, lParam);
}
void Dialog::GotoControl(int id) { GetControl(id).Focus(); }
Size Dialog::ClientSize() const { return peer_ ? peer_->ClientSize() : Size{}; }

// Aborts instead of returning an empty wrapper, so callers need no null check. Asking before
// Create or after DestroyWindow aborts too.
Control Dialog::GetControl(int id) {
  ControlPeer* peer = peer_ ? peer_->FindControl(id) : nullptr;
  if (!peer) {
    std::fprintf(stderr, "dialog %d has no control %d\n", template_.id, id);
    std::abort();
  }
  return Control(peer);
}

// The kind must match exactly: a radio button asked for as a check box aborts, although
// RadioButton derives from CheckBox.
ControlPeer* Dialog::Peer(int id, ControlKind kind) {
  ControlPeer* peer = GetControl(id).peer();
  if (peer->kind() != kind) {
    std::fprintf(stderr, "control %d of dialog %d is a %s, asked for as %s\n", id, template_.id,
                 ControlKindName(peer->kind()), ControlKindName(kind));
    std::abort();
  }
  return peer;
}

// A registered handler replaces the default, so one set for kIdOk must call OnOK or EndDialog
// itself if the dialog is to close.
void Dialog::DispatchClick(int id) {
  if (auto it = clicks_.find(id); it != clicks_.end()) {
    it->second();
  } else if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  }
}

void Dialog::DispatchSelChange(int id) {
  if (auto it = selChanges_.find(id); it != selChanges_.end()) it->second();
}

void Dialog::DispatchEditChange(int id) {
  if (auto it = editChanges_.find(id); it != editChanges_.end()) it->second();
}

void Dialog::DispatchScroll(int id, ScrollCode code, int thumbPos) {
  if (auto it = scrolls_.find(id); it != scrolls_.end()) it->second(code, thumbPos);
}

int Dialog::DispatchUpDown(int id, int delta) {
  if (auto it = upDowns_.find(id); it != upDowns_.end()) return it->second(delta);
  return 0;
}

int Dialog::DispatchTabChange(int id) {
  if (auto it = tabChanges_.find(id); it != tabChanges_.end()) return it->second();
  return 0;
}

void Dialog::DispatchLineDoubleClick(int id, int line) {
  if (auto it = lineClicks_.find(id); it != lineClicks_.end()) it->second(line);
}

void Dialog::DispatchMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (auto it = messages_.find(message); it != messages_.end()) it->second(wParam, lParam);
}

}  // namespace bitloom::ui
