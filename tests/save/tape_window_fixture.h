#pragma once
// A main window on the headless backend with decoded files put in place the
// way a load leaves them: records in the list, "file N" entries in the file
// selector, one shown, Save and Name enabled.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/alloc_ledger.h"
#include "app/tape_app.h"
#include "app/tape_dlg.h"
#include "res/resources.h"
#include "ui/headless/headless_backend.h"

namespace bitloom::testing_window {

struct FileRow {
  TapeSpeed speed = L2;
  TapeContent content = Unknown;
  bool ok = true;
  std::vector<std::uint8_t> raw = {0x00, 0xA5, 0x01};
  std::string name;  // empty: "file N"
};

inline FileRow File(TapeSpeed speed, TapeContent content = Unknown, bool ok = true, std::string name = {},
                    std::vector<std::uint8_t> raw = {0x00, 0xA5, 0x01}) {
  return FileRow{speed, content, ok, std::move(raw), std::move(name)};
}

class TapeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb = &ui::headless::InstallHeadless();
    InstallLedgerReporter();
    ASSERT_EQ(Ledger().Count(), 0u);
  }
  void TearDown() override {
    if (dlg) {
      dlg->DestroyWindow();
      dlg.reset();
    }
    EXPECT_EQ(Ledger().Count(), 0u);
    for (const auto& box : hb->messageBoxes)
      ADD_FAILURE() << "unexpected box: " << box.title << ": " << box.text;
  }

  void Open(const std::vector<FileRow>& rows, int shown = 0) {
    dlg = std::make_unique<CTapeDlg>(commandLine);
    ASSERT_TRUE(dlg->Create());
    ui::ComboBox selector = dlg->GetComboBox(res::tape::kFileSelector);
    selector.Clear();
    int n = 1;
    for (const FileRow& row : rows) {
      TapeFile* f = dlg->fileList.files.AppendNew();
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(f->raw.AssignCopy(row.raw.data(), row.raw.size()));
      f->speed = row.speed;
      f->contentType = row.content;
      f->ok = row.ok ? 1 : 0;
      f->SetName(row.name.empty() ? "file " + std::to_string(n) : row.name);
      selector.Add(f->name);
      ++n;
    }
    selector.Select(shown);
    dlg->fileList.currentFile = dlg->fileList.files.Nth(static_cast<std::size_t>(shown));
    dlg->GetButton(res::tape::kSave).Enable(true);
    dlg->GetButton(res::tape::kRename).Enable(true);
  }

  // The main window's file selector, as the user sees it.
  std::vector<std::string> SelectorEntries() { return hb->Control(*dlg, res::tape::kFileSelector).items; }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TapeFile* f = dlg->fileList.files.head(); f; f = f->next.get()) names.push_back(f->name);
    return names;
  }

  std::string commandLine;
  ui::headless::HeadlessBackend* hb = nullptr;
  std::unique_ptr<CTapeDlg> dlg;
};

}  // namespace bitloom::testing_window
