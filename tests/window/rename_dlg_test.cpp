// The rename dialog, driven through the main window's Name button: what it
// offers, how the selector entry and the record's name change together.

#include <string>
#include <vector>

#include "tests/window/window_fixture.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;
using enum TapeContent;

namespace renaming = res::rename;

// One run of the dialog. The typed text counts only when type is true: true with an empty text
// empties the box, while false leaves the offered text untouched.
struct RenameCase {
  const char* label;
  std::string current;  // the shown file's name before
  std::string offered;  // what the edit box starts with
  bool type;
  std::string typed;
  enum End { Ok, Cancel, Escape, CloseBox, Enter } end;
  std::string after;  // the name afterwards
};

const std::string kLong(300, 'x');

// A name that begins with lower-case file is taken for a default and not offered, even if the user
// chose it. OK on the box left empty keeps the old name, which is how "file copy" survives.
const RenameCase kCases[] = {
    {"a default name is not offered", "file 2", "", true, "ADVENT", RenameCase::Ok, "ADVENT"},
    {"a name of the user's is offered", "ADVENT", "ADVENT", false, "", RenameCase::Ok, "ADVENT"},
    {"it can be changed again", "ADVENT", "ADVENT", true, "ADVENT II", RenameCase::Enter, "ADVENT II"},
    {"OK with the box emptied renames nothing", "ADVENT", "ADVENT", true, "", RenameCase::Ok, "ADVENT"},
    {"a user's name that begins with file is not offered", "file copy", "", false, "", RenameCase::Ok,
     "file copy"},
    {"only the exact prefix counts", "File 2", "File 2", false, "", RenameCase::Ok, "File 2"},
    {"Cancel after typing renames nothing", "file 2", "", true, "ZORK", RenameCase::Cancel, "file 2"},
    {"Escape after typing renames nothing", "file 2", "", true, "ZORK", RenameCase::Escape, "file 2"},
    {"the close box renames nothing", "file 2", "", true, "ZORK", RenameCase::CloseBox, "file 2"},
    {"a name past 255 characters is cut to 255", "file 2", "", true, kLong, RenameCase::Ok,
     std::string(255, 'x')},
    {"blanks and ampersands are kept as typed", "file 2", "", true, " &Tape 1 ", RenameCase::Ok, " &Tape 1 "},
};

class Rename : public WindowTest, public ::testing::WithParamInterface<RenameCase> {};

// The shown file is the middle one of three, so an entry appended or moved instead of replaced
// would show in the order.
TEST_P(Rename, ReplacesTheShownEntryInPlaceAndTheRecordsName) {
  const RenameCase& c = GetParam();
  Open({{}, File(L2, Unknown, true, c.current), {}}, 1);
  // The expectations on the dialog sit inside the script. Without this flag, the cases that rename
  // nothing would pass even if no dialog had opened.
  bool ran = false;
  hb->ScriptModal(res::kRenameDialog, [&](ui::Dialog& d) {
    ran = true;
    EXPECT_EQ(d.GetWindowText(), "Rename:");
    EXPECT_EQ(hb->Control(d, renaming::kOldName).text, c.current);
    EXPECT_EQ(hb->Control(d, renaming::kNewName).text, c.offered);
    if (c.type) {
      // A fatal assertion here leaves only the lambda, not the test.
      ASSERT_TRUE(hb->TypeText(d, renaming::kNewName, c.typed));
    }
    switch (c.end) {
      case RenameCase::Ok: hb->Click(d, renaming::kOk); break;
      case RenameCase::Cancel: hb->Click(d, renaming::kCancel); break;
      case RenameCase::Escape: hb->PressEscape(d); break;
      case RenameCase::CloseBox: hb->CloseBox(d); break;
      case RenameCase::Enter: hb->PressEnter(d); break;
    }
  });
  ASSERT_TRUE(hb->Click(*dlg, ids::kRename));
  ASSERT_TRUE(ran);
  EXPECT_EQ(SelectorEntries(), (std::vector<std::string>{"file 1", c.after, "file 3"}));
  EXPECT_EQ(Names(), SelectorEntries());
  EXPECT_EQ(hb->Control(*dlg, ids::kFileSelector).selection, 1);
  EXPECT_EQ(dlg->currentFile(), dlg->files().Nth(1));
}

// Test names may hold only letters, digits and underscores, so the index stands in for the label
// with its blanks.
INSTANTIATE_TEST_SUITE_P(Cases, Rename, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// The scripts run in the order they are queued: the first dialog stores ADVENT, the second must
// find it as both the old and the offered name, and its Cancel keeps it for the save at the end.
TEST_F(WindowTest, ARenamedFileIsOfferedAgainAndStartsTheProposedSaveName) {
  Open({{}, File(L2, Basic), {}}, 1);
  hb->ScriptModal(res::kRenameDialog, [&](ui::Dialog& d) {
    hb->TypeText(d, renaming::kNewName, "ADVENT");
    hb->Click(d, renaming::kOk);
  });
  hb->ScriptModal(res::kRenameDialog, [&](ui::Dialog& d) {
    EXPECT_EQ(hb->Control(d, renaming::kOldName).text, "ADVENT");
    EXPECT_EQ(hb->Control(d, renaming::kNewName).text, "ADVENT");
    hb->Click(d, renaming::kCancel);
  });
  ASSERT_TRUE(hb->Click(*dlg, ids::kRename));
  ASSERT_TRUE(hb->Click(*dlg, ids::kRename));
  EXPECT_EQ(hb->modalRuns, (std::vector<int>{res::kRenameDialog, res::kRenameDialog}));

  hb->ScriptModal(res::kSaveSetupDialog, [&](ui::Dialog& d) { hb->Click(d, res::save_setup::kSave); });
  ASSERT_TRUE(hb->Click(*dlg, ids::kSave));  // the file dialog is cancelled
  ASSERT_EQ(hb->fileDialogs.size(), 1u);
  // The new name comes first, then the content (bas), the speed (l2) and the kind of file (cas).
  EXPECT_EQ(hb->fileDialogs[0].initialName, "ADVENT.bas.l2.cas");
}

}  // namespace
}  // namespace bitloom::test
