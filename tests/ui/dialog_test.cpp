// The toolkit's contract, on a small dialog holding one control of each kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/headless/headless_backend.h"
#include "ui/services.h"

namespace bitloom::ui {
namespace {

using K = ControlKind;

constexpr const char* kColours[] = {"red", "green"};
enum : int {
  kButton = 10,
  kCheck,
  kRadioA,
  kRadioB,
  kRadioC,
  kCombo,
  kList,
  kMulti,
  kTabs,
  kScroll,
  kSpin,
  kEdit,
  kText,
  kImage,
  kDisabledButton
};

// Order matters for the radio buttons: a kStyleGroup button starts a group that runs to the next
// one, so A and B exclude each other and C stands alone. The default style on OK makes it the
// button Enter presses. The group box has id -1 because no test looks it up.
const ControlTemplate kControls[] = {
    {.kind = K::PushButton, .id = kIdOk, .caption = "OK", .rect = {100, 4, 40, 14}, .style = kStyleDefault},
    {.kind = K::PushButton, .id = kIdCancel, .caption = "Cancel", .rect = {100, 20, 40, 14}},
    {.kind = K::PushButton, .id = kButton, .caption = "&Go", .rect = {4, 4, 40, 14}},
    {.kind = K::CheckBox, .id = kCheck, .caption = "Check", .rect = {4, 20, 40, 10}},
    {.kind = K::RadioButton, .id = kRadioA, .caption = "A", .rect = {4, 32, 20, 10}, .style = kStyleGroup},
    {.kind = K::RadioButton, .id = kRadioB, .caption = "B", .rect = {4, 42, 20, 10}},
    {.kind = K::RadioButton, .id = kRadioC, .caption = "C", .rect = {4, 52, 20, 10}, .style = kStyleGroup},
    {.kind = K::DropDownList, .id = kCombo, .rect = {50, 4, 40, 60}, .entries = kColours},
    {.kind = K::ListBox, .id = kList, .rect = {50, 20, 40, 30}, .style = kStyleNoSel},
    {.kind = K::ListBox, .id = kMulti, .rect = {50, 52, 40, 30}, .style = kStyleExtendedSel | kStyleNotify},
    {.kind = K::TabControl, .id = kTabs, .rect = {4, 64, 40, 20}},
    {.kind = K::HScrollBar, .id = kScroll, .rect = {4, 86, 90, 10}},
    {.kind = K::UpDown, .id = kSpin, .rect = {94, 86, 10, 12}},
    {.kind = K::Edit, .id = kEdit, .rect = {4, 100, 40, 14}, .style = kStyleNumber},
    {.kind = K::StaticText, .id = kText, .caption = "label", .rect = {50, 100, 40, 8}},
    {.kind = K::StaticBitmap, .id = kImage, .rect = {4, 116, 20, 20}},
    {.kind = K::GroupBox, .id = -1, .caption = "Group", .rect = {0, 0, 146, 140}},
    {.kind = K::PushButton,
     .id = kDisabledButton,
     .caption = "Off",
     .rect = {100, 40, 40, 14},
     .style = kStyleDisabled},
};
// The id is the key under which ScriptModal finds the script for a modal run, so it has to differ
// from the child template's 901.
const DialogTemplate kTemplate{.id = 900, .caption = "Test", .size = {146, 140}, .controls = kControls};

const ControlTemplate kChildControls[] = {
    {.kind = K::PushButton, .id = kIdOk, .caption = "OK", .rect = {4, 4, 40, 14}, .style = kStyleDefault},
};
const DialogTemplate kChildTemplate{
    .id = 901, .caption = "Child", .size = {50, 24}, .controls = kChildControls};

// Logs every notification as a line.
class TestDialog : public Dialog {
 public:
  explicit TestDialog(const DialogTemplate& t = kTemplate, Dialog* owner = nullptr) : Dialog(t, owner) {}
  // Binds one logging handler per kind of notification. The handlers read the control when they
  // run, so a log line shows the state after the change. This also runs for the child and grow
  // templates, which lack many of these ids; the Get calls sit inside the lambdas, so no control
  // is looked up until its notification comes.
  bool OnInitDialog() override {
    log.push_back("init");
    BindClick(kButton, [this] { log.push_back("click"); });
    BindClick(kCheck, [this] { log.push_back("check " + std::to_string(GetCheckBox(kCheck).IsChecked())); });
    BindSelChange(kCombo,
                  [this] { log.push_back("combo " + std::to_string(GetComboBox(kCombo).Selection())); });
    BindSelChange(kMulti,
                  [this] { log.push_back("multi " + std::to_string(GetListBox(kMulti).SelectedCount())); });
    BindEditChange(kEdit, [this] { log.push_back("edit " + GetEdit(kEdit).Text()); });
    BindScroll(kScroll, [this](ScrollCode code, int pos) {
      log.push_back("scroll " + std::to_string(static_cast<int>(code)) + " " + std::to_string(pos));
    });
    // The 0 returned here is what the test expects hb->UpDown to hand back.
    BindUpDown(kSpin, [this](int delta) {
      log.push_back("spin " + std::to_string(delta));
      return 0;
    });
    BindTabChange(kTabs, [this] {
      log.push_back("tab " + std::to_string(GetTabControl(kTabs).Current()));
      return 0;
    });
    BindLineDoubleClick(kList, [this](int line) { log.push_back("line " + std::to_string(line)); });
    // Only kUserMessage + 1 is bound. The test of posted messages relies on kUserMessage + 2
    // having no handler.
    BindMessage(kUserMessage + 1, [this](std::uintptr_t w, std::intptr_t l) {
      log.push_back("message " + std::to_string(w) + " " + std::to_string(l));
    });
    return true;
  }
  // Logs before calling the base, so that "ok" stands ahead of the "destroy" which closing a modal
  // dialog adds. OnCancel keeps the same order.
  void OnOK() override {
    log.push_back("ok");
    Dialog::OnOK();
  }
  void OnCancel() override {
    log.push_back("cancel");
    Dialog::OnCancel();
  }
  // Only logs; the base handler is not called, so the command goes no further.
  void OnSysCommand(unsigned command, std::intptr_t) override {
    log.push_back("sys " + std::to_string(command));
  }
  void OnDoubleClick(Point p) override {
    log.push_back("dbl " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnDropFiles(const std::vector<std::string>& paths) override {
    log.push_back("drop " + std::to_string(paths.size()));
  }
  // Logs first and then passes on the base result, so "destroy" is the last line a closed dialog
  // leaves.
  bool DestroyWindow() override {
    log.push_back("destroy");
    return Dialog::DestroyWindow();
  }
  // Tests compare the whole log or its size, so an extra push_back in any handler above changes
  // their expected values.
  std::vector<std::string> log;
};

// Gives each test a new dialog whose log starts with just "init". The backend must be installed
// before Create(), while `dlg` itself is already constructed before SetUp runs. A failed Create()
// in SetUp keeps the test body from running.
class DialogContract : public ::testing::Test {
 protected:
  void SetUp() override {
    hb = &headless::InstallHeadless();
    ASSERT_TRUE(dlg.Create());
  }
  headless::HeadlessBackend* hb = nullptr;
  TestDialog dlg;
};

TEST_F(DialogContract, BuildsEveryControlFromTheTemplate) {
  EXPECT_EQ(dlg.GetWindowText(), "Test");
  EXPECT_EQ(hb->Controls(dlg).size(), std::size(kControls));
  const auto& combo = hb->Control(dlg, kCombo);
  EXPECT_EQ(combo.items, (std::vector<std::string>{"red", "green"}));
  // The template's entries fill the list but select nothing.
  EXPECT_EQ(combo.selection, -1);
  EXPECT_EQ(hb->Control(dlg, kButton).text, "&Go");
  EXPECT_FALSE(hb->Control(dlg, kDisabledButton).enabled);
  EXPECT_TRUE(hb->Control(dlg, kButton).enabled);
  // Dialog units through the headless font's 6 x 13 base units.
  const Rect g = hb->Control(dlg, kScroll).geometry;
  // Horizontal units scale by 6 / 4 and vertical ones by 13 / 8: x is 4 * 6 / 4 = 6, the width 90
  // * 6 / 4 = 135, and the height 10 * 13 / 8 = 16.25, rounded to 16.
  EXPECT_EQ(g.x, 6);
  EXPECT_EQ(g.y, 140);  // 86 * 13 / 8 = 139.75
  EXPECT_EQ(g.width, 135);
  EXPECT_EQ(g.height, 16);
  EXPECT_EQ(dlg.GetStaticBitmap(kImage).ImageOrigin().x, 6);
  EXPECT_EQ(dlg.ClientSize().width, 219);
}

TEST_F(DialogContract, RoutesClicksAndTogglesCheckBoxesAndRadioGroups) {
  EXPECT_TRUE(hb->Click(dlg, kButton));
  EXPECT_TRUE(hb->Click(dlg, kCheck));
  EXPECT_TRUE(hb->Click(dlg, kCheck));
  // A click on a disabled button is refused, and the log compared below shows that no handler ran.
  EXPECT_FALSE(hb->Click(dlg, kDisabledButton));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "click", "check 1", "check 0"}));

  // Shows the three buttons as one string, with '-' for an unchecked one. The empty std::string in
  // front makes + join characters; without it the chars would be added as integers.
  auto checked = [&] {
    return std::string() + (dlg.GetRadioButton(kRadioA).IsChecked() ? 'A' : '-') +
           (dlg.GetRadioButton(kRadioB).IsChecked() ? 'B' : '-') +
           (dlg.GetRadioButton(kRadioC).IsChecked() ? 'C' : '-');
  };
  hb->Click(dlg, kRadioA);
  EXPECT_EQ(checked(), "A--");
  // B shares A's group, so checking it clears A.
  hb->Click(dlg, kRadioB);
  EXPECT_EQ(checked(), "-B-");
  hb->Click(dlg, kRadioC);  // a group of its own
  EXPECT_EQ(checked(), "-BC");
  dlg.GetCheckBox(kCheck).SetCheck(true);  // programmatic: no notification
  // Still the four lines from above: the radio clicks add none, since no handler is bound to them.
  EXPECT_EQ(dlg.log.size(), 4u);
}

// Runs one modal dialog for each way of ending it and checks the result, the handler that ran and
// that the window is gone.
TEST_F(DialogContract, OkCancelEscapeEnterAndCloseBoxEndTheDialog) {
  struct Case {
    void (*act)(headless::HeadlessBackend&, Dialog&);
    int result;
    const char* handler;
  };
  const Case cases[] = {
      {[](auto& b, Dialog& d) { b.Click(d, kIdOk); }, kIdOk, "ok"},
      {[](auto& b, Dialog& d) { b.Click(d, kIdCancel); }, kIdCancel, "cancel"},
      {[](auto& b, Dialog& d) { b.PressEscape(d); }, kIdCancel, "cancel"},
      {[](auto& b, Dialog& d) { b.CloseBox(d); }, kIdCancel, "cancel"},
      {[](auto& b, Dialog& d) { b.PressEnter(d); }, kIdOk, "ok"},
  };
  // Closes the fixture's dialog, so that each modal below runs without another one open.
  dlg.DestroyWindow();
  for (const Case& c : cases) {
    TestDialog modal;
    // The script plays the user and must be registered before RunModal(), which returns only once
    // the dialog has ended.
    hb->ScriptModal(kTemplate.id, [&](Dialog& d) { c.act(*hb, d); });
    EXPECT_EQ(modal.RunModal(), c.result);
    // log[0] is "init", so the handler's line comes second.
    EXPECT_EQ(modal.log[1], c.handler);
    EXPECT_EQ(modal.log.back(), "destroy");
    EXPECT_FALSE(modal.IsWindow());
  }
  TestDialog unscripted;  // a modal dialog nobody answers is closed as by its close box
  EXPECT_EQ(unscripted.RunModal(), kIdCancel);
  EXPECT_EQ(unscripted.log, (std::vector<std::string>{"init", "cancel", "destroy"}));
}

TEST_F(DialogContract, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
  dlg.GetButton(kIdOk).Enable(false);
  hb->PressEnter(dlg);
  // Only "init" is there: Enter reached neither OnOK nor the close path.
  EXPECT_EQ(dlg.log.size(), 1u);
}

TEST_F(DialogContract, DropDownListOperations) {
  ComboBox combo = dlg.GetComboBox(kCombo);
  EXPECT_EQ(combo.Select(1), 1);
  EXPECT_EQ(combo.Text(), "green");
  EXPECT_EQ(combo.Insert(1, "blue"), 1);  // red blue green
  EXPECT_EQ(combo.Selection(), 2);        // still green
  // With three entries the positions run from 0 to 3, where 3 would append; 4 is refused and
  // leaves the list as it was.
  EXPECT_EQ(combo.Insert(4, "past"), -1);
  EXPECT_EQ(combo.Add("grey"), 3);
  // Delete returns the number of entries left, or -1 for an index outside the list.
  EXPECT_EQ(combo.Delete(0), 3);  // blue green grey
  EXPECT_EQ(combo.Delete(3), -1);
  EXPECT_EQ(combo.ItemText(0), "blue");
  EXPECT_EQ(combo.ItemText(9), "");
  // Deleting "red" in front of the selected "green" moved the selection from 2 to 1, so it still
  // names the same entry.
  EXPECT_EQ(combo.Selection(), 1);
  EXPECT_EQ(combo.Select(7), -1);  // out of range clears it
  EXPECT_EQ(combo.Text(), "");
  combo.Clear();
  EXPECT_EQ(combo.Count(), 0);
  combo.Add("none");
  // The list holds one entry, so index 1 cannot be picked. The pick of 0 below succeeds and,
  // unlike Select(), is a user action that runs the handler.
  EXPECT_FALSE(hb->SelectItem(dlg, kCombo, 1));
  EXPECT_TRUE(hb->SelectItem(dlg, kCombo, 0));
  EXPECT_EQ(dlg.log.back(), "combo 0");
}

TEST_F(DialogContract, ListBoxesAddLinesSetExtentFontAndSelection) {
  ListBox list = dlg.GetListBox(kList);
  list.Add("<no data>");
  list.Add("line");
  list.SetHorizontalExtent(76);
  list.UseListFont();
  EXPECT_EQ(hb->Control(dlg, kList).items, (std::vector<std::string>{"<no data>", "line"}));
  EXPECT_EQ(list.HorizontalExtent(), 76);
  EXPECT_TRUE(hb->Control(dlg, kList).listFont);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);

  ListBox multi = dlg.GetListBox(kMulti);
  for (const char* name : {"file 1", "file 2", "file 3"}) multi.Add(name);
  multi.SetSelected(1, true);
  EXPECT_EQ(multi.SelectedCount(), 1);
  EXPECT_EQ(dlg.log.size(), 1u);  // programmatic: silent
  hb->SetListSelection(dlg, kMulti, {0, 2});
  EXPECT_EQ(dlg.log.back(), "multi 2");
  EXPECT_TRUE(multi.IsSelected(0));
  EXPECT_FALSE(multi.IsSelected(1));
  // An index past the last line reads as not selected.
  EXPECT_FALSE(multi.IsSelected(3));
}

TEST_F(DialogContract, ListsScrollToALineAndReportDoubleClickedLines) {
  ListBox list = dlg.GetListBox(kList);
  for (int i = 0; i < 30; ++i) list.Add("line " + std::to_string(i));
  list.SetTopIndex(12);
  EXPECT_EQ(list.TopIndex(), 12);
  list.SetTopIndex(99);  // held at the last line
  EXPECT_EQ(list.TopIndex(), 29);
  list.Clear();
  EXPECT_EQ(list.TopIndex(), 0);
  list.Add("only");
  // Drops "init" so that the indices below count only the double clicks.
  dlg.log.clear();
  hb->DoubleClickLine(dlg, kList, 0);
  hb->DoubleClickLine(dlg, kList, 1);  // below the last line: a point, no line
  ASSERT_EQ(dlg.log.size(), 3u);
  EXPECT_EQ(dlg.log[0].rfind("dbl ", 0), 0u);
  EXPECT_EQ(dlg.log[1], "line 0");
  EXPECT_EQ(dlg.log[2].rfind("dbl ", 0), 0u);
}

// At twice the size, two client pixels share one image pixel: offsets 0 and 1 give 0, and offset 2
// gives 1. One pixel before the area is -0.5 and must give -1, so the division rounds down and not
// toward zero. Points outside are not clamped, as {450, 80} shows, so a result can lie outside the
// image.
TEST(StaticBitmapScaling, MapsClientPointsOntoTheImageShownOverTheWholeArea) {
  const Rect area{10, 20, 900, 160};  // a 450 x 80 image at twice its size
  const Size image{450, 80};
  const struct {
    Point client, pixel;
  } cases[] = {
      {{10, 20}, {0, 0}},      {{11, 21}, {0, 0}},  {{12, 22}, {1, 1}},      {{909, 179}, {449, 79}},
      {{910, 180}, {450, 80}}, {{9, 19}, {-1, -1}}, {{460, 100}, {225, 40}},
  };
  for (const auto& c : cases) {
    const Point p = StaticBitmap::ImagePixelAt(c.client, area, image);
    EXPECT_EQ(p.x, c.pixel.x) << c.client.x;
    EXPECT_EQ(p.y, c.pixel.y) << c.client.y;
  }
  // An area narrower than the image: every image column still maps back to itself.
  const Rect narrow{0, 0, 300, 50};
  // Each client pixel covers 1.5 image columns and takes the lower whole one: 1 gives 1, 2 gives 3
  // and 299 gives 448.
  for (int x = 0; x < 300; ++x) {
    const Point p = StaticBitmap::ImagePixelAt({x, 0}, narrow, image);
    EXPECT_EQ(p.x, x * 450 / 300);
  }
}

// One control for each growth case: fixed, moving right, widening, and growing both ways.
const ControlTemplate kGrowControls[] = {
    {.kind = K::PushButton, .id = kButton, .caption = "Fixed", .rect = {4, 4, 40, 14}},
    {.kind = K::CheckBox, .id = kCheck, .caption = "Right", .rect = {100, 4, 40, 10}, .grow = kGrowMoveX},
    {.kind = K::StaticBitmap, .id = kImage, .rect = {4, 20, 90, 20}, .grow = kGrowWidth},
    {.kind = K::ListBox, .id = kList, .rect = {4, 44, 136, 50}, .grow = kGrowWidth | kGrowHeight},
};

TEST(ResizableDialog, ControlsFollowTheirGrowFlagsAndNeverShrinkBelowTheTemplate) {
  for (const bool resizable : {true, false}) {
    SCOPED_TRACE(resizable);
    const DialogTemplate t{.id = 902,
                           .caption = "Grow",
                           .size = {146, 100},
                           .style = kDialogSysMenu | (resizable ? kDialogResizable : 0u),
                           .controls = kGrowControls};
    auto& hb = headless::InstallHeadless();
    TestDialog dlg(t);
    ASSERT_TRUE(dlg.Create());
    // 146 * 6 / 4 = 219 and 100 * 13 / 8 = 162.5, rounded up to 163.
    const Size base = dlg.ClientSize();  // 219 x 163
    // Reads the geometry anew on each call and returns a copy, so the rectangles saved below keep
    // their values from before the resize.
    auto rect = [&](int id) { return hb.Control(dlg, id).geometry; };
    const Rect button = rect(kButton), check = rect(kCheck), image = rect(kImage), list = rect(kList);

    hb.Resize(dlg, {base.width + 300, base.height + 200});
    // A dialog without kDialogResizable must ignore the resize. Zero deltas let the same checks
    // serve both passes.
    const int dx = resizable ? 300 : 0, dy = resizable ? 200 : 0;
    EXPECT_EQ(dlg.ClientSize().width, base.width + dx);
    EXPECT_EQ(rect(kButton).x, button.x);
    EXPECT_EQ(rect(kButton).width, button.width);
    EXPECT_EQ(rect(kCheck).x, check.x + dx);
    EXPECT_EQ(rect(kCheck).width, check.width);
    EXPECT_EQ(rect(kImage).width, image.width + dx);
    EXPECT_EQ(rect(kImage).height, image.height);
    EXPECT_EQ(rect(kList).width, list.width + dx);
    EXPECT_EQ(rect(kList).height, list.height + dy);

    hb.Resize(dlg, {10, 10});  // smaller than the template: held at it
    EXPECT_EQ(dlg.ClientSize().width, base.width);
    EXPECT_EQ(dlg.ClientSize().height, base.height);
    EXPECT_EQ(rect(kList).width, list.width);
    dlg.DestroyWindow();
  }
}

TEST_F(DialogContract, TabsScrollBarsUpDownsAndEdits) {
  TabControl tabs = dlg.GetTabControl(kTabs);
  tabs.Insert(0, "---");
  tabs.DeleteAll();
  tabs.Insert(0, "Binary");
  tabs.Insert(1, "Raw");
  // Inserting at 1 pushes "Raw" to 2, which is the tab picked below.
  tabs.Insert(1, "Analysis");
  EXPECT_EQ(tabs.Caption(1), "Analysis");
  EXPECT_EQ(tabs.SetCurrent(1), 1);
  EXPECT_TRUE(hb->SelectTab(dlg, kTabs, 2));

  ScrollBar bar = dlg.GetScrollBar(kScroll);
  bar.SetRange(0, 32767);
  bar.SetPos(40000);
  EXPECT_EQ(bar.Pos(), 32767);
  // ThumbTrack is logged by its number, 5, together with the position.
  hb->Scroll(dlg, kScroll, ScrollCode::ThumbTrack, 1234);
  bar.Enable(false);
  EXPECT_FALSE(hb->Scroll(dlg, kScroll, ScrollCode::LineLeft));

  EXPECT_EQ(hb->UpDown(dlg, kSpin, +1), 0);

  Edit edit = dlg.GetEdit(kEdit);
  edit.SetUnsigned(49999);  // programmatic: silent
  EXPECT_EQ(edit.Text(), "49999");
  // The typed text replaces 49999 and is reported once, as "edit 123", not once per key.
  hb->TypeText(dlg, kEdit, "12x3");  // a digits-only box takes the digits
  EXPECT_EQ(edit.Unsigned(), 123u);
  // Comparing the whole log also proves that SetCurrent, SetPos and SetUnsigned were silent and
  // that the disabled bar reported nothing.
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "tab 2", "scroll 5 1234", "spin 1", "edit 123"}));

  dlg.GetStaticText(kText).SetText("OK");
  EXPECT_EQ(hb->Control(dlg, kText).text, "OK");
  // Any bytes will do here, as the test only compares what the backend recorded with what was set.
  const std::vector<std::uint8_t> dib = {1, 2, 3};
  dlg.GetStaticBitmap(kImage).SetImage(dib);
  EXPECT_EQ(hb->Control(dlg, kImage).image, dib);
  EXPECT_EQ(hb->Control(dlg, kImage).imageSets, 1);
}

TEST_F(DialogContract, WindowEventsTooltipsAndTheSystemMenu) {
  hb->DoubleClick(dlg, {12, 34});
  hb->DropFiles(dlg, {"a.wav", "b.wav"});  // this template takes no drops
  hb->ChooseSystemMenu(dlg, 0x10);
  // The command 0x10 is logged in decimal, as 16.
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "dbl 12,34", "sys 16"}));

  AddToolTip(dlg.GetButton(kButton), "go & do");
  AddToolTip(dlg.GetEdit(kEdit), "a number");
  ASSERT_EQ(hb->tooltips.size(), 2u);
  EXPECT_EQ(hb->tooltips[0].controlId, kButton);
  // The ampersand stays in the tooltip text as written.
  EXPECT_EQ(hb->tooltips[0].text, "go & do");
  EXPECT_EQ(hb->Control(dlg, kEdit).tooltip, "a number");

  EXPECT_TRUE(dlg.HasSystemMenu());
  dlg.AppendSystemMenuItem(0, "");
  dlg.AppendSystemMenuItem(0x10, "&About");
  // The entry with id 0 counts as well, so "&About" is at index 1.
  ASSERT_EQ(hb->SystemMenu(dlg).size(), 2u);
  EXPECT_EQ(hb->SystemMenu(dlg)[1].text, "&About");
  dlg.SetWindowText("Bitloom - x.wav");
  EXPECT_EQ(dlg.GetWindowText(), "Bitloom - x.wav");
}

TEST_F(DialogContract, PostedMessagesArriveFromTheLoopInOrder) {
  dlg.PostMessage(kUserMessage + 1, 1, 2);
  dlg.PostMessage(kUserMessage + 1, 3, 4);
  dlg.PostMessage(kUserMessage + 2);  // nobody handles it
  // Posting only queues: until PumpMessages() runs, the log holds nothing but "init".
  EXPECT_EQ(dlg.log.size(), 1u);
  ASSERT_EQ(hb->posted.size(), 3u);
  EXPECT_EQ(hb->posted[0].target, &dlg);
  hb->PumpMessages();
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "message 1 2", "message 3 4"}));
  // Posted while the window still exists, then pumped after it is destroyed, so the message must
  // be discarded at delivery.
  dlg.PostMessage(kUserMessage + 1, 5, 6);
  dlg.DestroyWindow();
  hb->PumpMessages();  // its window is gone: dropped
  EXPECT_EQ(dlg.log.back(), "destroy");
}

TEST_F(DialogContract, ModalChildrenRunFromAHandlerWithTheirOwnScript) {
  int childResult = 0;
  dlg.BindClick(kButton, [&] {
    TestDialog child(kChildTemplate, &dlg);
    childResult = child.RunModal();
  });
  // Registered before the click, because the handler opens the child and waits in RunModal() until
  // this script closes it.
  hb->ScriptModal(kChildTemplate.id, [&](Dialog& child) {
    EXPECT_EQ(child.Owner(), &dlg);
    hb->Click(child, kIdOk);
  });
  hb->Click(dlg, kButton);
  EXPECT_EQ(childResult, kIdOk);
  // Only the child is listed, since the fixture's dialog was opened with Create().
  EXPECT_EQ(hb->modalRuns, std::vector<int>{kChildTemplate.id});
  EXPECT_TRUE(dlg.IsWindow());
}

TEST_F(DialogContract, AskingForAMissingOrMistypedControlStops) {
  // EXPECT_DEATH runs the call in a separate process and matches its error output, so `dlg`
  // survives for the next check. The first id is in no template; the second exists but is of
  // another kind.
  EXPECT_DEATH(dlg.GetButton(4242), "no control 4242");
  EXPECT_DEATH(dlg.GetEdit(kButton), "is a push button, asked for as edit");
}

}  // namespace
}  // namespace bitloom::ui
