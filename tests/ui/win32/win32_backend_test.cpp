// The Win32 backend on real windows (run under Wine here): the program's
// templates land where they put their controls, the controls keep what they
// are given and hear only the user, and the modal loop, posted messages, the
// system menu and the keyboard's Enter reach the dialog as the toolkit says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resources.h"
#include "ui/dialog.h"
#include "ui/services.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_support.h"
// After windows.h: the shell's record of a drop.
#include <shlobj.h>

namespace bitloom::ui::win32 {
namespace {

class Win32Backend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallBackend(); }
  static void TearDownTestSuite() { ui::InstallBackend(nullptr); }
};

RECT InDialog(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every control of every template, also those never addressed, stands where
// the dialog manager maps its place in dialog units (a closed drop-down list
// is as high as the font makes it; its template height is the dropped list's).
TEST_F(Win32Backend, EveryControlStandsWhereItsTemplatePutsIt) {
  for (const DialogTemplate* tmpl : {&res::AboutDialogTemplate(), &res::TapeDialogTemplate(),
                                     &res::SaveSetupDialogTemplate(), &res::RenameDialogTemplate()}) {
    SCOPED_TRACE(tmpl->id);
    Dialog dialog(*tmpl);
    ASSERT_TRUE(dialog.Create());
    HWND hwnd = WindowOf(&dialog);
    RECT size{0, 0, tmpl->size.width, tmpl->size.height};
    MapDialogRect(hwnd, &size);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    for (std::size_t i = 0; i < tmpl->controls.size(); ++i) {
      const ControlTemplate& c = tmpl->controls[i];
      SCOPED_TRACE(c.caption);
      HWND control = GetDlgItem(hwnd, WindowId(c, i));
      ASSERT_TRUE(control) << "control " << i;
      // The place and the size are mapped each on its own, as the dialog manager does.
      RECT place{c.rect.x, c.rect.y, 0, 0};
      RECT extent{0, 0, c.rect.width, c.rect.height};
      MapDialogRect(hwnd, &place);
      MapDialogRect(hwnd, &extent);
      const RECT got = InDialog(control);
      EXPECT_EQ(got.left, place.left) << i;
      EXPECT_EQ(got.top, place.top) << i;
      if (c.kind == ControlKind::StaticIcon) continue;  // as large as its icon
      EXPECT_EQ(got.right - got.left, extent.right) << i;
      if (c.kind != ControlKind::DropDownList) {
        EXPECT_EQ(got.bottom - got.top, extent.bottom) << i;
      }
      EXPECT_EQ(IsWindowEnabled(control) == FALSE, (c.style & kStyleDisabled) != 0) << i;
    }
    dialog.DestroyWindow();
  }
}

TEST_F(Win32Backend, ControlsKeepWhatTheyAreGiven) {
  namespace ids = res::tape;
  Dialog dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());

  ComboBox files = dialog.GetComboBox(ids::kFileSelector);
  EXPECT_EQ(files.Count(), 1);
  EXPECT_EQ(files.ItemText(0), "none");
  EXPECT_EQ(dialog.GetComboBox(ids::kZoom).ItemText(0), "All");
  EXPECT_EQ(files.Insert(0, "file 1"), 0);
  EXPECT_EQ(files.Insert(5, "past the end"), -1);
  EXPECT_EQ(files.Add("file 2"), 2);
  EXPECT_EQ(files.Select(2), 2);
  EXPECT_EQ(files.Text(), "file 2");
  EXPECT_EQ(files.Select(9), -1);
  EXPECT_EQ(files.Delete(0), 2);
  EXPECT_EQ(files.Delete(7), -1);
  EXPECT_EQ(files.ItemText(0), "none");

  // Windows-1252 text, guillemets and all, comes back as the same bytes.
  ListBox list = dialog.GetListBox(ids::kContentList);
  list.UseListFont();
  const std::string line =
      "\xAB"
      "Filename\xBB = \xE9t\xE9";
  EXPECT_EQ(list.Add(line), 0);
  EXPECT_EQ(list.ItemText(0), line);
  list.SetHorizontalExtent(777);
  EXPECT_EQ(list.HorizontalExtent(), 777);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);

  TabControl tabs = dialog.GetTabControl(ids::kViewTabs);
  EXPECT_EQ(tabs.Insert(0, "---"), 0);
  EXPECT_EQ(tabs.Insert(1, "Basic"), 1);
  EXPECT_EQ(tabs.SetCurrent(1), 1);
  EXPECT_EQ(tabs.Caption(1), "Basic");
  tabs.DeleteAll();
  EXPECT_EQ(tabs.Count(), 0);

  ScrollBar bar = dialog.GetScrollBar(ids::kWaveScroll);
  bar.SetRange(0, 50);
  bar.SetPos(80);
  EXPECT_EQ(bar.Pos(), 50);
  bar.SetPos(20);
  EXPECT_EQ(bar.Pos(), 20);

  CheckBox levels = dialog.GetCheckBox(ids::kLevels);
  levels.SetCheck(true);
  EXPECT_TRUE(levels.IsChecked());

  // A path in the title is UTF-8, and the window shows its characters.
  dialog.SetWindowText("Bitloom - B\xC3\xA4nder.wav");
  EXPECT_EQ(dialog.GetWindowText(), "Bitloom - B\xC3\xA4nder.wav");
  wchar_t shown[64] = {};
  GetWindowTextW(WindowOf(&dialog), shown, 64);
  EXPECT_STREQ(shown, L"Bitloom - B\u00e4nder.wav");

  // The list font is fixed-pitch: five characters are five blanks wide.
  const int blank = TextWidthInListFont(" ");
  EXPECT_GT(blank, 0);
  EXPECT_EQ(TextWidthInListFont("12345"), 5 * blank);
  dialog.DestroyWindow();
}

// The main window grows as its template says: the strip and the list take
// the extra width, the list the extra height, the right-hand column moves
// along; it never gets smaller than its template. The list scrolls to a line.
TEST_F(Win32Backend, TheMainWindowGrowsAsItsTemplateSays) {
  namespace ids = res::tape;
  Dialog dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());
  HWND hwnd = WindowOf(&dialog);
  EXPECT_NE(GetWindowLongW(hwnd, GWL_STYLE) & WS_THICKFRAME, 0);
  const Size before = dialog.ClientSize();
  const Rect list = dialog.GetListBox(ids::kContentList).Geometry();
  const Rect strip = dialog.GetStaticBitmap(ids::kWaveStrip).Geometry();
  const Rect zoom = dialog.GetComboBox(ids::kZoom).Geometry();
  const Rect open = dialog.GetButton(ids::kOpen).Geometry();
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + 300, frame.bottom - frame.top + 200,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const Size after = dialog.ClientSize();
  EXPECT_EQ(after.width, before.width + 300);
  EXPECT_EQ(after.height, before.height + 200);
  const Rect grownList = dialog.GetListBox(ids::kContentList).Geometry();
  EXPECT_EQ(grownList.x, list.x);
  EXPECT_EQ(grownList.width, list.width + 300);
  // A third of the extra height goes to the strip, the rest to the list under it.
  EXPECT_EQ(grownList.height, list.height + 200 - 66);
  EXPECT_EQ(grownList.y, list.y + 66);
  const Rect grownStrip = dialog.GetStaticBitmap(ids::kWaveStrip).Geometry();
  EXPECT_EQ(grownStrip.width, strip.width + 300);
  EXPECT_EQ(grownStrip.height, strip.height + 66);
  EXPECT_EQ(dialog.GetComboBox(ids::kZoom).Geometry().x, zoom.x + 300);
  EXPECT_EQ(dialog.GetButton(ids::kOpen).Geometry().x, open.x);

  SetWindowPos(hwnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(dialog.ClientSize().width, before.width);
  EXPECT_EQ(dialog.ClientSize().height, before.height);
  EXPECT_EQ(dialog.GetListBox(ids::kContentList).Geometry().width, list.width);

  // The canvas fills the strip whatever its size; its own size stays.
  EXPECT_EQ(dialog.GetControl(ids::kWaveStrip).peer()->ImageSize().width, 450);
  EXPECT_EQ(dialog.GetControl(ids::kWaveStrip).peer()->ImageSize().height, 80);

  ListBox lines = dialog.GetListBox(ids::kContentList);
  for (int i = 0; i < 300; ++i) lines.Add("line " + std::to_string(i));
  lines.SetTopIndex(150);
  EXPECT_EQ(lines.TopIndex(), 150);
  dialog.DestroyWindow();
}

// Only the user's edits notify; the digits-only box takes no letter.
TEST_F(Win32Backend, AnEditHearsTheUserOnly) {
  namespace ids = res::tape;
  Dialog dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());
  int changes = 0;
  dialog.BindEditChange(ids::kFocusEdit, [&] { ++changes; });
  Edit focus = dialog.GetEdit(ids::kFocusEdit);
  focus.SetUnsigned(1234);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(focus.Unsigned(), 1234u);
  HWND edit = GetDlgItem(WindowOf(&dialog), ids::kFocusEdit);
  SendMessageW(edit, EM_SETSEL, 4, 4);
  SendMessageW(edit, WM_CHAR, '5', 0);
  SendMessageW(edit, WM_CHAR, 'x', 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(focus.Text(), "12345");
  dialog.DestroyWindow();
}

// The dialog manager sends Enter to the default button even when it is
// disabled; the dialog must not hear a click of a disabled button.
TEST_F(Win32Backend, EnterClicksTheDefaultButtonOnlyWhenEnabled) {
  Dialog dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());
  int saves = 0;
  dialog.BindClick(res::tape::kSave, [&] { ++saves; });
  HWND hwnd = WindowOf(&dialog);
  HWND save = GetDlgItem(hwnd, res::tape::kSave);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(save));
  EXPECT_EQ(saves, 0);
  dialog.GetButton(res::tape::kSave).Enable();
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(save));
  EXPECT_EQ(saves, 1);
  dialog.DestroyWindow();
}

// The upper arrow is the previous entry (-1), the lower the next (+1), by the
// keyboard's arrows as by the mouse.
TEST_F(Win32Backend, TheUpDownStepsByItsArrows) {
  Dialog dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());
  std::vector<int> deltas;
  dialog.BindUpDown(res::tape::kFileSpin, [&](int delta) {
    deltas.push_back(delta);
    return 0;
  });
  HWND spin = GetDlgItem(WindowOf(&dialog), res::tape::kFileSpin);
  for (int i = 0; i < 3; ++i) {
    SendMessageW(spin, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(spin, WM_KEYUP, VK_UP, 0);
  }
  SendMessageW(spin, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(spin, WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(deltas, (std::vector<int>{-1, -1, -1, +1}));
  dialog.DestroyWindow();
}

class DropTarget : public Dialog {
 public:
  using Dialog::Dialog;
  void OnDropFiles(const std::vector<std::string>& paths) override { dropped.push_back(paths); }
  std::vector<std::vector<std::string>> dropped;
};

// What the shell hands over for a drop: the file names, wide, one after the
// other, ended by an empty one.
template <std::size_t N>
HDROP DropOf(const wchar_t (&list)[N]) {
  const std::wstring names(list, N - 1);
  const std::size_t bytes = sizeof(DROPFILES) + (names.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Dropped files reach the dialog as UTF-8 paths, all of them, in order.
TEST_F(Win32Backend, DroppedFilesArriveAsUtf8Paths) {
  DropTarget dialog(res::TapeDialogTemplate());
  ASSERT_TRUE(dialog.Create());
  HWND hwnd = WindowOf(&dialog);
  EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\B\u00e4nder\\a.wav")), 0);
  SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(L"C:\\one.wav\0C:\\two.wav")), 0);
  ASSERT_EQ(dialog.dropped.size(), 2u);
  EXPECT_EQ(dialog.dropped[0], (std::vector<std::string>{"C:\\B\xC3\xA4nder\\a.wav"}));
  EXPECT_EQ(dialog.dropped[1], (std::vector<std::string>{"C:\\one.wav", "C:\\two.wav"}));
  dialog.DestroyWindow();
}

class Scripted : public Dialog {
 public:
  using Dialog::Dialog;
  bool OnInitDialog() override {
    BindMessage(res::kOpenCommandLineMessage, [this](std::uintptr_t w, std::intptr_t) {
      heard.push_back("posted " + std::to_string(w));
      if (w == 2) PostMessageW(WindowOf(this), WM_CLOSE, 0, 0);  // the close box
    });
    AppendSystemMenuItem(0, "");
    AppendSystemMenuItem(res::kAboutCommand, res::ResourceString(res::kAboutMenuString));
    PostMessage(res::kOpenCommandLineMessage, 1);
    PostMessageW(WindowOf(this), WM_SYSCOMMAND, res::kAboutCommand | 3, 0);
    PostMessage(res::kOpenCommandLineMessage, 2);
    return true;
  }
  void OnSysCommand(unsigned command, std::intptr_t) override {
    heard.push_back("command " + std::to_string(command & res::kSysCommandMask));
  }
  std::vector<std::string> heard;
};

// Posted messages and the system menu's entry arrive in order from the modal
// loop; the close box ends it as Cancel, and the window is gone after.
TEST_F(Win32Backend, TheModalLoopDeliversPostedMessagesUntilTheCloseBox) {
  Scripted dialog(res::AboutDialogTemplate());
  EXPECT_EQ(dialog.RunModal(), kIdCancel);
  EXPECT_EQ(dialog.heard, (std::vector<std::string>{"posted 1", "command 16", "posted 2"}));
  EXPECT_FALSE(dialog.IsWindow());
}

}  // namespace
}  // namespace bitloom::ui::win32
