#pragma once
// The main window on the headless backend, with WAV files written to a
// folder of their own: the bundled sample's three tapes (L2 BASIC, HI SYSTEM,
// L1 BASIC) through the clean WAV writer, or any recording built in code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/alloc_ledger.h"
#include "app/tape_app.h"
#include "app/tape_dlg.h"
#include "cli/sample_tapes.h"
#include "res/resources.h"
#include "save/save_output.h"
#include "tests/support/recording_builder.h"
#include "ui/headless/headless_backend.h"
#include "ui/image.h"
#include "ui/services.h"

namespace bitloom::test {

namespace ids = res::tape;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb = &ui::headless::InstallHeadless();
    InstallLedgerReporter();
    ASSERT_EQ(Ledger().Count(), 0u);
    dir = std::filesystem::temp_directory_path() /
          ("bitloom-window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dlg = std::make_unique<CTapeDlg>(commandLine);
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    dlg.reset();
    EXPECT_EQ(Ledger().Count(), 0u);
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

  ui::headless::ControlState& C(int id) { return hb->Control(*dlg, id); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const auto& m : hb->messageBoxes) t.push_back(m.text);
    return t;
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
    for (int y = 0; y < res::kCanvasHeight; ++y)
      if (Pixel(x, y) == c) rows.push_back(y);
    return rows;
  }
  void SelectZoom(const std::string& label) {
    const auto& items = C(ids::kZoom).items;
    const auto it = std::find(items.begin(), items.end(), label);
    ASSERT_NE(it, items.end()) << label;
    hb->SelectItem(*dlg, ids::kZoom, static_cast<int>(it - items.begin()));
  }
  // Puts one file of these positions in the list and selects it.
  TapeFile& FileAt(std::uint32_t header, std::uint32_t data, std::uint32_t end) {
    dlg->fileList.currentFile = nullptr;
    dlg->fileList.files.Clear();
    TapeFile* f = dlg->fileList.files.AppendNew();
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

  std::string commandLine;
  ui::headless::HeadlessBackend* hb = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<CTapeDlg> dlg;
};

}  // namespace bitloom::test
