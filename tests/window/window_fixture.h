#pragma once
// The main window on the headless backend, with a folder of its own for the
// WAV files a test writes: the bundled sample's three tapes (L2 BASIC, HI
// SYSTEM, L1 BASIC) through the clean WAV writer, or any recording built in
// code. Decoded files can also be put in place directly, the way a load
// leaves them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/alloc_ledger.h"
#include "res/resources.h"
#include "samples/sample_tapes.h"
#include "save/save_output.h"
#include "tests/support/recording_builder.h"
#include "ui/headless/headless_backend.h"
#include "ui/image.h"
#include "ui/services.h"
#include "view/wave_canvas.h"
#include "window/tape_app.h"
#include "window/tape_dlg.h"

namespace bitloom::test {

namespace ids = res::tape;

// The window's state, for tests that set up what a recording would take long
// to produce.
struct TapeDlgAccess {
  static TapeFileList& Files(CTapeDlg& dlg) { return dlg.fileList_.files; }
  static void SetCurrentFile(CTapeDlg& dlg, TapeFile* file) { dlg.fileList_.currentFile = file; }
  static void SetFocusSample(CTapeDlg& dlg, std::uint32_t focus) { dlg.wave_.focusSample = focus; }
  static TapeFile* CurrentFile(CTapeDlg& dlg) { return dlg.fileList_.currentFile; }
  static void SetWavPath(CTapeDlg& dlg, std::string path) { dlg.rec_.wavPath = std::move(path); }
};

// One decoded file as a load leaves it.
struct FileRow {
  TapeSpeed speed = TapeSpeed::L2;
  TapeContent content = TapeContent::Unknown;
  bool ok = true;
  std::vector<std::uint8_t> raw = {0x00, 0xA5, 0x01};
  std::string name;  // empty: "file N"
};

inline FileRow File(TapeSpeed speed, TapeContent content = TapeContent::Unknown, bool ok = true,
                    std::string name = {}, std::vector<std::uint8_t> raw = {0x00, 0xA5, 0x01}) {
  return FileRow{speed, content, ok, std::move(raw), std::move(name)};
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb = &ui::headless::InstallHeadless();
    InstallLedgerReporter();
    ASSERT_EQ(Ledger().Count(), 0u);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::temp_directory_path() /
          ("bitloom-window-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (createWindow) {
      dlg = std::make_unique<CTapeDlg>(commandLine);
      ASSERT_TRUE(dlg->Create());
    }
  }
  void TearDown() override {
    if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    dlg.reset();
    EXPECT_EQ(Ledger().Count(), 0u);
    if (boxesAreFaults) {
      for (const auto& box : hb->messageBoxes)
        ADD_FAILURE() << "unexpected box: " << box.title << ": " << box.text;
    }
    std::filesystem::remove_all(dir);
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  // The three sample tapes as a clean WAV.
  std::string WriteSample(const std::string& name = "sample.wav") {
    TapeFileList files;
    for (const SampleTape& tape : SampleTapes()) {
      TapeFile* f = files.AppendNew();
      f->raw.AssignCopy(tape.raw.data(), tape.raw.size());
      f->speed = tape.speed;
      f->selected = 1;
    }
    const std::string path = (dir / name).string();
    EXPECT_FALSE(WriteSave(files, SaveKind::Wav, kSamplePauseSeconds, path));
    return path;
  }
  // Loads by a drop and forgets the boxes of a recording without tape files.
  void Drop(const std::string& path) {
    hb->DropFiles(*dlg, {path});
    hb->messageBoxes.clear();
  }
  void LoadBuilt(const RecordingBuilder& b, unsigned bits = 16) {
    Drop(Write("built.wav", b.ToWav(bits, 1)));
  }

  // Puts decoded files in the list as a load leaves them: "file N" entries in
  // the selector, file `shown` selected and current, Save and Name enabled.
  // From here on any message box fails the test unless the test clears it.
  void Open(const std::vector<FileRow>& rows, int shown = 0) {
    boxesAreFaults = true;
    TapeFileList& files = TapeDlgAccess::Files(*dlg);
    TapeDlgAccess::SetCurrentFile(*dlg, nullptr);
    files.Clear();
    ui::ComboBox selector = dlg->GetComboBox(ids::kFileSelector);
    selector.Clear();
    int n = 1;
    for (const FileRow& row : rows) {
      TapeFile* f = files.AppendNew();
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
    TapeDlgAccess::SetCurrentFile(*dlg, files.Nth(static_cast<std::size_t>(shown)));
    dlg->GetButton(ids::kSave).Enable(true);
    dlg->GetButton(ids::kRename).Enable(true);
  }
  // Puts one file of these positions in the list and selects it.
  TapeFile& FileAt(std::uint32_t header, std::uint32_t data, std::uint32_t end) {
    TapeFileList& files = TapeDlgAccess::Files(*dlg);
    TapeDlgAccess::SetCurrentFile(*dlg, nullptr);
    files.Clear();
    TapeFile* f = files.AppendNew();
    const std::uint8_t raw[] = {0x00};
    f->raw.AssignCopy(raw, 1);
    f->headerPos = header;
    f->dataPos = data;
    f->endPos = end;
    ui::ComboBox selector = dlg->GetComboBox(ids::kFileSelector);
    selector.Clear();
    selector.Add("file 1");
    selector.Select(0);
    dlg->SelectFile();
    return *f;
  }
  void SetFocus(std::uint32_t focus) { TapeDlgAccess::SetFocusSample(*dlg, focus); }

  // Presses Save; in the setup dialog selects `entries` (none: keeps the
  // preselection), chooses WAV and types a pause when asked, and presses Save.
  // The file dialog answers `answer`.
  void Save(std::vector<int> entries, bool wav, const char* pause, std::optional<std::string> answer) {
    namespace setup = res::save_setup;
    hb->ScriptModal(res::kSaveSetupDialog, [=, this](ui::Dialog& d) {
      if (!entries.empty()) hb->SetListSelection(d, setup::kFileList, entries);
      if (wav) hb->Click(d, setup::kKindWav);
      if (pause) hb->TypeText(d, setup::kPause, pause);
      hb->Click(d, setup::kSave);
    });
    hb->AnswerFileDialog(std::move(answer));
    ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
    // A save that worked says so in a box of its own; failures stay for the test.
    std::erase_if(hb->messageBoxes, [this](const ui::headless::MessageBoxRecord& box) {
      if (box.title != "Bitloom") return false;
      savedBoxes.push_back(box);
      return true;
    });
  }
  std::vector<ui::headless::MessageBoxRecord> savedBoxes;  // what the saves said they wrote

  ui::headless::ControlState& C(int id) { return hb->Control(*dlg, id); }
  // A file dialog's filters as (description, pattern) rows.
  using FilterRows = std::vector<std::pair<std::string, std::string>>;
  static FilterRows Filters(const ui::FileDialogOptions& o) {
    FilterRows rows;
    for (const ui::FileFilter& f : o.filters) rows.emplace_back(f.description, f.pattern);
    return rows;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const auto& m : hb->messageBoxes) t.push_back(m.text);
    return t;
  }
  // The main window's file selector, as the user sees it.
  std::vector<std::string> SelectorEntries() { return C(ids::kFileSelector).items; }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TapeFile* f = dlg->files().head(); f; f = f->next.get()) names.push_back(f->name);
    return names;
  }
  // A pixel of the canvas the strip shows; row 0 is the bottom line.
  int Pixel(int x, int row) {
    const auto dib = ui::ParseDib4(C(ids::kWaveStrip).image);
    if (!dib) return -1;
    const std::uint8_t byte =
        dib->bits[static_cast<std::size_t>(row) * dib->stride + static_cast<std::size_t>(x / 2)];
    return (x & 1) ? byte & 0x0F : byte >> 4;
  }
  // The rows of column x in colour c.
  std::vector<int> RowsOf(int x, int c) {
    std::vector<int> rows;
    for (int y = 0; y < kWaveHeight; ++y)
      if (Pixel(x, y) == c) rows.push_back(y);
    return rows;
  }
  void SelectZoom(const std::string& label) {
    const auto& items = C(ids::kZoom).items;
    const auto it = std::find(items.begin(), items.end(), label);
    ASSERT_NE(it, items.end()) << label;
    hb->SelectItem(*dlg, ids::kZoom, static_cast<int>(it - items.begin()));
  }

  bool createWindow = true;     // false: the test makes its own windows
  bool boxesAreFaults = false;  // set by Open
  std::string commandLine;      // the window's: the load flow reads it
  ui::headless::HeadlessBackend* hb = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<CTapeDlg> dlg;
};

}  // namespace bitloom::test
