/*
 * Stands in for a window system by keeping every window and control as plain data, with calls that
 * play the user. Program code changes that data through the peer interfaces, while user actions
 * first update it, as a real control would, and then call the dialog's Dispatch* entry points.
 * Message boxes, file and folder dialogs take their answers from queues and fall back to a default
 * when a queue is empty. A modal run replays at most one script for its dialog number and then
 * closes the dialog. A window enters the backend's map when it is built and leaves it when
 * destroyed; lookups and message delivery depend on that map.
 */
#include "ui/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bitloom::ui::headless {

// One control as data. The setters here change state without notifying the dialog; only the user
// actions further down dispatch. Items, selection flags and marks are parallel lists, so each
// method that adds or removes a line must change all three.
class HeadlessBackend::ControlImpl : public ControlPeer {
 public:
  ControlImpl(HeadlessBackend& backend, const Dialog& dialog, const ControlTemplate& tmpl, int group)
      : backend_(backend), dialog_(dialog), group_(group) {
    // Only the address is kept, so the template must outlive the control.
    state.tmpl = &tmpl;
    // Dialog units become pixels here. With 6 by 13 base units, 50 by 14 units give (300 + 2) / 4
    // = 75 by (182 + 4) / 8 = 23 pixels.
    state.geometry = DuToPixels(tmpl.rect, backend.baseUnits);
    state.enabled = (tmpl.style & kStyleDisabled) == 0;
    state.text = tmpl.caption;
    for (const char* entry : tmpl.entries) AddItem(entry);
    state.image.assign(tmpl.bitmap.begin(), tmpl.bitmap.end());
  }

  const ControlTemplate& Template() const override { return *state.tmpl; }
  int group() const { return group_; }

  void Enable(bool on) override { state.enabled = on; }
  bool IsEnabled() const override { return state.enabled; }
  void Focus() override { focusRequested = true; }
  Rect Geometry() const override { return state.geometry; }
  void SetToolTip(std::string_view text) override {
    // The state holds the current tip, while the backend's list also keeps those it replaced.
    state.tooltip = std::string(text);
    backend_.tooltips.push_back({dialog_.Template().id, id(), state.tooltip});
  }

  void SetText(std::string_view text) override { state.text = std::string(text); }
  std::string Text() const override { return state.text; }
  void SetChecked(bool on) override { state.checked = on; }
  bool IsChecked() const override { return state.checked; }

  int AddItem(std::string_view text) override {
    state.items.emplace_back(text);
    state.itemSelected.push_back(false);
    state.itemMarks.emplace_back();
    return static_cast<int>(state.items.size()) - 1;
  }
  // An index of -1 appends and one equal to the count inserts at the end; anything else outside
  // the list changes nothing and returns -1.
  int InsertItem(int index, std::string_view text) override {
    if (index == -1) return AddItem(text);
    if (index < 0 || index > ItemCount()) return -1;
    state.items.insert(state.items.begin() + index, std::string(text));
    state.itemSelected.insert(state.itemSelected.begin() + index, false);
    state.itemMarks.insert(state.itemMarks.begin() + index, {});
    if (state.selection >= index) ++state.selection;
    return index;
  }
  // Returns the number of lines left, or -1 for a bad index. Deleting the selected line clears the
  // selection; deleting one above it moves the selection up by one.
  int DeleteItem(int index) override {
    if (index < 0 || index >= ItemCount()) return -1;
    state.items.erase(state.items.begin() + index);
    state.itemSelected.erase(state.itemSelected.begin() + index);
    state.itemMarks.erase(state.itemMarks.begin() + index);
    if (state.selection == index) {
      state.selection = -1;
    } else if (state.selection > index) {
      --state.selection;
    }
    return ItemCount();
  }
  void ClearItems() override {
    state.items.clear();
    state.itemSelected.clear();
    state.itemMarks.clear();
    state.selection = -1;
    state.topIndex = 0;
  }
  int ItemCount() const override { return static_cast<int>(state.items.size()); }
  std::string ItemText(int index) const override {
    return index >= 0 && index < ItemCount() ? state.items[static_cast<std::size_t>(index)] : std::string();
  }
  int Selection() const override { return state.selection; }
  // An index outside the list clears the selection and returns -1.
  int Select(int index) override {
    state.selection = index >= 0 && index < ItemCount() ? index : -1;
    return state.selection;
  }
  // An index outside the list is ignored, which lets SetListSelection pass its indices on
  // unchecked.
  void SetItemSelected(int index, bool on) override {
    if (index >= 0 && index < ItemCount()) state.itemSelected[static_cast<std::size_t>(index)] = on;
  }
  bool IsItemSelected(int index) const override {
    return index >= 0 && index < ItemCount() && state.itemSelected[static_cast<std::size_t>(index)];
  }
  void SetItemMarks(int index, std::span<const TextMark> marks) override {
    if (index >= 0 && index < ItemCount())
      state.itemMarks[static_cast<std::size_t>(index)].assign(marks.begin(), marks.end());
  }
  std::vector<TextMark> ItemMarks(int index) const override {
    return index >= 0 && index < ItemCount() ? state.itemMarks[static_cast<std::size_t>(index)]
                                             : std::vector<TextMark>{};
  }
  void SetHorizontalExtent(int pixels) override { state.horizontalExtent = pixels; }
  int HorizontalExtent() const override { return state.horizontalExtent; }
  void UseListFont() override { state.listFont = true; }
  bool UsesListFont() const override { return state.listFont; }
  int TopIndex() const override { return state.topIndex; }
  void SetTopIndex(int index) override {
    // The inner max keeps the upper bound at 0 for an empty list, since clamp needs its bounds in
    // order. With 10 lines, 15 becomes 9.
    state.topIndex = std::clamp(index, 0, std::max(0, ItemCount() - 1));
  }

  void SetScrollRange(int min, int max) override {
    state.scrollMin = min;
    state.scrollMax = max;
    // A narrower range pulls the position along: position 8 becomes 5 when the range shrinks to
    // 0..5. If max is below min, the range counts as min alone.
    state.scrollPos = std::clamp(state.scrollPos, min, std::max(min, max));
  }
  void SetScrollPos(int pos) override {
    state.scrollPos = std::clamp(pos, state.scrollMin, std::max(state.scrollMin, state.scrollMax));
  }
  int ScrollPos() const override { return state.scrollPos; }

  void SetImage(std::span<const std::uint8_t> dib) override {
    state.image.assign(dib.begin(), dib.end());
    // Counts calls to SetImage only; the template's own bitmap, copied in the constructor, is not
    // included.
    ++state.imageSets;
  }
  Size ImageSize() const override {
    const auto dib = ParseDib4(state.image);
    return dib ? Size{dib->width, dib->height} : Size{};
  }

  ControlState state;
  bool focusRequested = false;
  int anchor = 0;  // where a Shift-click extends from

 private:
  HeadlessBackend& backend_;
  const Dialog& dialog_;
  int group_;
};

// One dialog's window. It holds references to the dialog and the backend, so both must outlive it.
class HeadlessBackend::Window : public DialogPeer {
 public:
  Window(HeadlessBackend& backend, Dialog& dialog, const DialogTemplate& tmpl)
      : backend_(backend),
        dialog_(dialog),
        title_(tmpl.caption),
        client_(DuToPixels(tmpl.size, backend.baseUnits)) {
    int group = 0;
    for (const ControlTemplate& c : tmpl.controls) {
      // A control with the group style opens a new group that runs to the next such control,
      // whatever their kinds. Controls ahead of the first one share group 0. Click uses the number
      // to find the radio buttons that exclude each other.
      if (c.style & kStyleGroup) ++group;
      controls_.push_back(std::make_unique<ControlImpl>(backend, dialog, c, group));
    }
    // Keyed by the dialog's address, which is how WindowOf finds the window and PumpMessages knows
    // that a target still exists.
    backend_.windows_[&dialog_] = this;
  }
  ~Window() override { backend_.Forget(this); }

  ControlPeer* FindControl(int id) override { return Find(id); }
  ControlImpl* Find(int id) {
    // Controls that are never addressed all carry -1, so the number must not match any of them.
    if (id == -1) return nullptr;
    for (auto& c : controls_) {
      if (c->id() == id) return c.get();
    }
    return nullptr;
  }
  void SetTitle(std::string_view text) override { title_ = std::string(text); }
  std::string Title() const override { return title_; }
  void SetIcon(const IconResource& icon) override { icon_ = &icon; }
  bool HasSystemMenu() const override { return (dialog_.Template().style & kDialogSysMenu) != 0; }
  void AppendSystemMenuItem(unsigned command, std::string_view text) override {
    systemMenu_.push_back({command, std::string(text)});
  }
  void AppendContextMenuItem(unsigned command, std::string_view text) override {
    contextMenu_.push_back({command, std::string(text)});
  }
  void CheckSystemMenuItem(unsigned command, bool checked) override {
    for (SystemMenuItem& item : systemMenu_) {
      // Separators have an empty text and are passed over, even when their command matches.
      if (item.command == command && !item.text.empty()) {
        item.checkable = true;
        item.checked = checked;
      }
    }
  }
  void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    const PostRecord record{&dialog_, message, wParam, lParam};
    backend_.posted.push_back(record);
    // The queue is what PumpMessages consumes; the record in posted stays after delivery.
    backend_.queue_.push_back({&dialog_, record});
  }
  // Messages posted before the loop are delivered first, so the script meets a dialog that has
  // already handled them. If they end the dialog, its script stays queued for a later run.
  int RunModalLoop() override {
    backend_.modalRuns.push_back(dialog_.Template().id);
    backend_.PumpMessages();
    auto& scripts = backend_.modalScripts_[dialog_.Template().id];
    if (!ended_ && !scripts.empty()) {
      // The script leaves the queue before it runs, so a nested run of the same dialog number
      // takes the next script instead of this one.
      ModalScript script = std::move(scripts.front());
      scripts.pop_front();
      script(dialog_);
      backend_.PumpMessages();
    }
    // A dialog still open after its script is cancelled as if by the user, which runs its cancel
    // handling. If that does not end it, the next line does, so the run cannot hang waiting for
    // input.
    if (!ended_) dialog_.DispatchClick(kIdCancel);
    if (!ended_) EndModal(kIdCancel);
    return result_;
  }
  void EndModal(int result) override {
    ended_ = true;
    result_ = result;
  }
  Size ClientSize() const override { return client_; }
  // Has no effect without the resizable style, and never goes below the template size. Places are
  // worked out from the template each time, so repeated resizing does not add up. With 30 extra
  // pixels of height the share is 10: a control marked with both kGrowHeight and kGrowMoveYShare
  // moves down 10 and grows by 20.
  void Resize(Size client) {
    if (!(dialog_.Template().style & kDialogResizable)) return;
    const Size base = DuToPixels(dialog_.Template().size, backend_.baseUnits);
    client_ = {std::max(client.width, base.width), std::max(client.height, base.height)};
    const Size extra{client_.width - base.width, client_.height - base.height};
    for (auto& c : controls_)
      c->state.geometry =
          GrownRect(DuToPixels(c->Template().rect, backend_.baseUnits), c->Template().grow, extra);
  }

  std::vector<std::unique_ptr<ControlImpl>> controls_;
  std::vector<SystemMenuItem> systemMenu_;
  std::vector<SystemMenuItem> contextMenu_;
  const IconResource* icon_ = nullptr;

 private:
  HeadlessBackend& backend_;
  Dialog& dialog_;
  std::string title_;
  Size client_;
  bool ended_ = false;
  int result_ = kIdCancel;
};

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<DialogPeer> HeadlessBackend::CreateDialogPeer(Dialog& dialog, const DialogTemplate& tmpl,
                                                              Dialog*) {
  return std::make_unique<Window>(*this, dialog, tmpl);
}

// Records the box, then gives the next queued answer. With none queued it agrees: Yes for a Yes/No
// box, Ok for any other.
MessageResult HeadlessBackend::ShowMessageBox(const MessageBoxOptions& options) {
  messageBoxes.push_back({options.owner, options.text, options.title, options.icon, options.buttons});
  if (!boxAnswers_.empty()) {
    const MessageResult answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
  }
  return options.buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

// Each pass takes one queued answer; an empty answer, or an empty queue, means the user cancelled.
// Refusing to overwrite a file returns to the dialog, so the next queued name is tried.
std::optional<std::string> HeadlessBackend::ShowFileDialog(const FileDialogOptions& options) {
  fileDialogs.push_back(options);
  while (!fileAnswers_.empty()) {
    std::optional<std::string> answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    if (!answer) return answer;
    *answer = WithDefaultExtension(*answer, options.defaultExtension);
    // With an error code, exists reports a failure as false instead of throwing, so a path that
    // cannot be examined is accepted without a prompt.
    std::error_code ec;
    if (options.mode != FileDialogMode::Save || !options.confirmOverwrite ||
        !std::filesystem::exists(*answer, ec))
      return answer;
    overwritePrompts.push_back(*answer);
    // Without a queued reply the overwrite is accepted.
    bool replace = true;
    if (!overwriteAnswers_.empty()) {
      replace = overwriteAnswers_.front();
      overwriteAnswers_.pop_front();
    }
    if (replace) return answer;
  }
  return std::nullopt;
}

std::optional<std::string> HeadlessBackend::ShowFolderDialog(const FolderDialogOptions& options) {
  folderDialogs.push_back(options);
  // An empty queue counts as cancelling, unlike a message box, which agrees by default.
  if (folderAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(folderAnswers_.front());
  folderAnswers_.pop_front();
  return answer;
}

int HeadlessBackend::TextWidthInListFont(std::string_view text) {
  // Counts bytes, so a two-byte UTF-8 letter is twice as wide as an ASCII one.
  return listCharWidth * static_cast<int>(text.size());
}

// Only records the status and returns, so the code after the call goes on running.
void HeadlessBackend::ExitProcess(int status) { exitStatuses.push_back(status); }

// Stops the program when the dialog has no window, so callers use the result without a check.
HeadlessBackend::Window& HeadlessBackend::WindowOf(const Dialog& dialog) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) {
    std::fprintf(stderr, "dialog %d has no headless window\n", dialog.Template().id);
    std::abort();
  }
  return *it->second;
}

// Searches by window rather than by dialog, so an entry that already points to another window of
// the same dialog is left alone.
void HeadlessBackend::Forget(Window* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second == window) {
      windows_.erase(it);
      break;
    }
  }
}

bool HeadlessBackend::HasWindow(const Dialog& dialog) const { return windows_.count(&dialog) != 0; }

// The reference points into the control itself and is valid only while the window exists. An
// unknown number stops the program.
ControlState& HeadlessBackend::Control(const Dialog& dialog, int id) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c) {
    std::fprintf(stderr, "dialog %d has no control %d\n", dialog.Template().id, id);
    std::abort();
  }
  return c->state;
}

const std::vector<SystemMenuItem>& HeadlessBackend::SystemMenu(const Dialog& dialog) {
  return WindowOf(dialog).systemMenu_;
}

const std::vector<SystemMenuItem>& HeadlessBackend::ContextMenu(const Dialog& dialog) {
  return WindowOf(dialog).contextMenu_;
}

const IconResource* HeadlessBackend::Icon(const Dialog& dialog) { return WindowOf(dialog).icon_; }

// Lists the controls in template order, including those numbered -1, which Control cannot reach.
std::vector<const ControlState*> HeadlessBackend::Controls(const Dialog& dialog) {
  std::vector<const ControlState*> all;
  for (auto& c : WindowOf(dialog).controls_) all.push_back(&c->state);
  return all;
}

// Check boxes and radio buttons change before the dispatch, so the handler reads the new state.
// The control is not touched afterwards, as the handler may have closed the window. Returns false
// for a missing or disabled control, and true even when no handler is bound.
bool HeadlessBackend::Click(Dialog& dialog, int id) {
  Window& window = WindowOf(dialog);
  ControlImpl* c = window.Find(id);
  if (!c || !c->state.enabled) return false;
  if (c->kind() == ControlKind::CheckBox) {
    c->state.checked = !c->state.checked;
  } else if (c->kind() == ControlKind::RadioButton) {
    for (auto& other : window.controls_) {
      if (other->kind() == ControlKind::RadioButton && other->group() == c->group())
        other->state.checked = false;
    }
    c->state.checked = true;
  }
  dialog.DispatchClick(id);
  return true;
}

bool HeadlessBackend::SelectItem(Dialog& dialog, int id, int index) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || index < 0 || index >= c->ItemCount()) return false;
  c->Select(index);
  dialog.DispatchSelChange(id);
  return true;
}

// Replaces the whole selection and notifies once, however many lines change.
bool HeadlessBackend::SetListSelection(Dialog& dialog, int id, const std::vector<int>& selected) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled) return false;
  for (int i = 0; i < c->ItemCount(); ++i) c->SetItemSelected(i, false);
  for (int i : selected) c->SetItemSelected(i, true);
  dialog.DispatchSelChange(id);
  return true;
}

// Replaces the whole text rather than adding to it. A digits-only edit drops other characters, so
// "12a3" becomes "123". The dialog is notified even if the text stays the same.
bool HeadlessBackend::TypeText(Dialog& dialog, int id, std::string_view text) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled) return false;
  std::string typed;
  for (char ch : text) {
    if (!(c->Template().style & kStyleNumber) || (ch >= '0' && ch <= '9')) typed += ch;
  }
  c->state.text = typed;
  dialog.DispatchEditChange(id);
  return true;
}

// Leaves the scroll position as it was; moving the thumb is up to the handler, through
// SetScrollPos.
bool HeadlessBackend::Scroll(Dialog& dialog, int id, ScrollCode code, int thumbPos) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled) return false;
  dialog.DispatchScroll(id, code, thumbPos);
  return true;
}

// Returns the handler's answer, or 0 for a missing or disabled control.
int HeadlessBackend::UpDown(Dialog& dialog, int id, int delta) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled) return 0;
  return dialog.DispatchUpDown(id, delta);
}

bool HeadlessBackend::SelectTab(Dialog& dialog, int id, int index) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || index < 0 || index >= c->ItemCount()) return false;
  c->Select(index);
  dialog.DispatchTabChange(id);
  return true;
}

void HeadlessBackend::DoubleClick(Dialog& dialog, Point client) { dialog.DispatchDoubleClick(client); }

void HeadlessBackend::DoubleClickLine(Dialog& dialog, int id, int line) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || c->kind() != ControlKind::ListBox) return;
  const Rect r = c->state.geometry;
  // The dialog gets the centre of the list box as the point, whatever the line. The line count is
  // read only after this call, so a handler that shortens the list is taken into account.
  dialog.DispatchDoubleClick({r.x + r.width / 2, r.y + r.height / 2});
  if (line >= 0 && line < c->ItemCount()) dialog.DispatchLineDoubleClick(id, line);
}

void HeadlessBackend::Resize(Dialog& dialog, Size client) { WindowOf(dialog).Resize(client); }

void HeadlessBackend::DropFiles(Dialog& dialog, const std::vector<std::string>& paths) {
  if (dialog.Template().style & kDialogAcceptFiles) dialog.DispatchDropFiles(paths);
}

void HeadlessBackend::ChooseSystemMenu(Dialog& dialog, unsigned command) {
  // The command is not looked up in the menu, so one that was never appended still reaches
  // OnSysCommand.
  dialog.DispatchSysCommand(command, 0);
}

void HeadlessBackend::ChooseContextMenu(Dialog& dialog, unsigned command) {
  dialog.DispatchSysCommand(command, 0);
}

void HeadlessBackend::Wheel(Dialog& dialog, Point client, int notches, bool shift) {
  dialog.DispatchMouseWheel(client, notches, shift);
}
void HeadlessBackend::LeftClick(Dialog& dialog, Point client) { dialog.DispatchLeftClick(client); }
void HeadlessBackend::LeftDrag(Dialog& dialog, Point from, Point to) { dialog.DispatchLeftDrag(from, to); }

// A plain click selects one line and Ctrl toggles one; both move the anchor. Shift selects from
// the anchor to the line and leaves the anchor in place: with it at 2, Shift-clicking 5 selects 2
// to 5, and then 0 selects 0 to 2.
bool HeadlessBackend::ClickLine(Dialog& dialog, int id, int line, bool ctrl, bool shift) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || c->kind() != ControlKind::ListBox || line < 0 || line >= c->ItemCount())
    return false;
  if (shift) {
    for (int i = 0; i < c->ItemCount(); ++i)
      c->SetItemSelected(i, i >= std::min(c->anchor, line) && i <= std::max(c->anchor, line));
  } else if (ctrl) {
    c->SetItemSelected(line, !c->IsItemSelected(line));
    c->anchor = line;
  } else {
    for (int i = 0; i < c->ItemCount(); ++i) c->SetItemSelected(i, i == line);
    c->anchor = line;
  }
  dialog.DispatchSelChange(id);
  return true;
}

bool HeadlessBackend::PressCtrlA(Dialog& dialog, int id) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || c->kind() != ControlKind::ListBox) return false;
  for (int i = 0; i < c->ItemCount(); ++i) c->SetItemSelected(i, true);
  dialog.DispatchSelChange(id);
  return true;
}

bool HeadlessBackend::PressCtrlC(Dialog& dialog, int id) {
  ControlImpl* c = WindowOf(dialog).Find(id);
  if (!c || !c->state.enabled || c->kind() != ControlKind::ListBox) return false;
  dialog.DispatchCopy(id);
  return true;
}

// Dispatched directly rather than through Click, so it works without a control numbered 2, or with
// that control disabled.
void HeadlessBackend::PressEscape(Dialog& dialog) { dialog.DispatchClick(kIdCancel); }
void HeadlessBackend::CloseBox(Dialog& dialog) { dialog.DispatchClick(kIdCancel); }

// The first default push button in template order decides. If it is disabled, Enter does nothing;
// only a dialog without a default button falls back to kIdOk.
void HeadlessBackend::PressEnter(Dialog& dialog) {
  for (auto& c : WindowOf(dialog).controls_) {
    if (c->kind() == ControlKind::PushButton && (c->Template().style & kStyleDefault)) {
      if (c->state.enabled) dialog.DispatchClick(c->id());
      return;
    }
  }
  dialog.DispatchClick(kIdOk);
}

// Runs until the queue is empty, so messages posted by a handler are delivered in the same call. A
// handler that posts a new message every time would keep it from returning.
void HeadlessBackend::PumpMessages() {
  while (!queue_.empty()) {
    const Queued next = queue_.front();
    // Removed before delivery, so a handler that opens a modal dialog, and so pumps again, does
    // not get the same message twice.
    queue_.pop_front();
    // The target may already be destroyed, so its address is only looked up here and not followed.
    if (!windows_.count(next.target)) continue;  // its window is gone
    next.target->DispatchMessage(next.record.message, next.record.wParam, next.record.lParam);
  }
}

HeadlessBackend& InstallHeadless() {
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before ownership moves to InstallBackend; the object stays where it is on the heap, so
  // the reference holds for as long as the installed backend lives.
  HeadlessBackend& ref = *backend;
  InstallBackend(std::move(backend));
  return ref;
}

}  // namespace bitloom::ui::headless
