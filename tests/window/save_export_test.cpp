// Saving in the other kinds through the main window: the name proposed for
// every naming choice, and several files written side by side into a folder
// the user picks, each existing one confirmed before it is replaced.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/tape_bytes.h"
#include "tests/window/window_fixture.h"
#include "window/save_setup_dlg.h"

namespace bitloom::test {
namespace {

using enum TapeSpeed;

namespace setup = res::save_setup;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SaveExportTest : public WindowTest {
 protected:
  // A Level II program named A, and a SYSTEM tape named GAME01, both at L2.
  void OpenTwo() {
    const Bytes program = Level2Program(0x42E9, {{10, Text("\xB2 1")}, {20, Text("\x80")}});
    Open({File(L2, TapeContent::Basic, true, {}, Level2BasicTape('A', program)), File(L1, TapeContent::Basic),
          File(L2, TapeContent::System, true, {}, SystemTape("GAME01", {{0x5200, {0xC9}}}, 0x5200))});
  }
  // Presses Save; `choose` makes the choices in the setup dialog, which then
  // closes with Save.
  void SaveWith(const std::function<void(ui::Dialog&)>& choose) {
    hb->ScriptModal(res::kSaveSetupDialog, [=, this](ui::Dialog& d) {
      choose(d);
      ASSERT_TRUE(hb->Click(d, setup::kSave));
    });
    ASSERT_TRUE(hb->Click(*dlg, ids::kSave));
    // What a save that worked said it wrote; the rest stays for the test.
    std::erase_if(hb->messageBoxes, [this](const ui::headless::MessageBoxRecord& box) {
      if (box.title != "Bitloom" || box.text.rfind("Saved ", 0) != 0) return false;
      savedBoxes.push_back(box);
      return true;
    });
  }
};

TEST_F(SaveExportTest, TheProposalFollowsEveryNamingChoice) {
  struct Case {
    std::vector<int> clicks;  // in the setup dialog, after file 1 alone is chosen
    std::string proposed;
    std::string firstPattern;
  };
  const Case cases[] = {
      {{}, "file 1.bas.l2.cas", "*.CAS"},
      {{setup::kKindBasAscii, setup::kNameFromWav}, "A.bas.l2.txt", "*.TXT"},
      {{setup::kKindBasAscii, setup::kNameFromWav, setup::kNameTypeExt}, "A.txt", "*.TXT"},
      {{setup::kKindBasBinary, setup::kNameTypeExt}, "file 1.bas", "*.BAS"},
      {{setup::kKindWav, setup::kConvertHi}, "file 1.bas.hi.wav", "*.CAS"},
      {{setup::kKindDat, setup::kNameFromWav, setup::kNameAsSet}, "file 1.bas.l2.bin", "*.BIN"},
  };
  OpenTwo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    const std::string target = (dir / "out").string();
    hb->AnswerFileDialog(target);
    SaveWith([&](ui::Dialog& d) {
      for (int id : c.clicks) ASSERT_TRUE(hb->Click(d, id)) << id;
    });
    ASSERT_FALSE(hb->fileDialogs.empty());
    EXPECT_EQ(hb->fileDialogs.back().initialName, c.proposed);
    EXPECT_EQ(hb->fileDialogs.back().filters.front().pattern, c.firstPattern);
    EXPECT_TRUE(fs::exists(target));
  }
  // The BASIC listing as TRS-80 text, as the last BAS ASCII save left it.
  hb->AnswerFileDialog((dir / "listing").string());
  SaveWith([&](ui::Dialog& d) { ASSERT_TRUE(hb->Click(d, setup::kKindBasAscii)); });
  EXPECT_EQ(ReadAll(dir / "listing"), "10 PRINT 1\r20 END\r");
  EXPECT_TRUE(hb->folderDialogs.empty());
  // Each save said what it wrote; the same target was confirmed before each replacement.
  ASSERT_EQ(savedBoxes.size(), std::size(cases) + 1);
  EXPECT_EQ(savedBoxes.back().text,
            "Saved file 1 as a BASIC listing of 18 bytes to\n" + (dir / "listing").string());
  EXPECT_EQ(hb->overwritePrompts.size(), std::size(cases) - 1);
}

TEST_F(SaveExportTest, SeveralFilesGoIntoAFolderAndAnExistingOneIsConfirmedFirst) {
  OpenTwo();
  const fs::path folder = dir / "picked";
  fs::create_directories(folder);
  std::ofstream(folder / "GAME01.txt") << "older";
  auto choose = [&](ui::Dialog& d) {
    hb->SetListSelection(d, setup::kFileList, {0, 2});
    ASSERT_TRUE(hb->Click(d, setup::kKindAnalysis));
    ASSERT_TRUE(hb->Click(d, setup::kNameFromWav));
    ASSERT_TRUE(hb->Click(d, setup::kNameTypeExt));
  };

  // Cancelling the folder writes nothing.
  SaveWith(choose);
  ASSERT_EQ(hb->folderDialogs.size(), 1u);
  EXPECT_TRUE(hb->fileDialogs.empty());
  EXPECT_FALSE(fs::exists(folder / "A.txt"));

  // "No" keeps the existing file; the other is written.
  std::vector<std::string> asked;
  auto answer = [&](int button) {
    hb->ScriptModal(res::kReplaceDialog, [&, button](ui::Dialog& d) {
      asked.push_back(hb->Control(d, res::replacing::kQuestion).text);
      ASSERT_TRUE(hb->Click(d, button));
    });
  };
  hb->AnswerFolderDialog(folder.string());
  answer(res::replacing::kNo);
  SaveWith(choose);
  EXPECT_EQ(asked, (std::vector<std::string>{"GAME01.txt\nis there already. Replace it?"}));
  EXPECT_TRUE(hb->messageBoxes.empty());
  EXPECT_EQ(ReadAll(folder / "GAME01.txt"), "older");
  const std::string analysis = ReadAll(folder / "A.txt");
  EXPECT_EQ(analysis.substr(analysis.size() - 7), "all ok\r");
  ASSERT_EQ(savedBoxes.size(), 1u);
  EXPECT_EQ(savedBoxes[0].text,
            "Saved 1 file as an analysis, into\n" + folder.string() + "\n1 file already there kept");

  // "Yes" replaces it; the folder dialog now starts where the last save went.
  asked.clear();
  hb->AnswerFolderDialog(folder.string());
  answer(res::replacing::kYes);
  answer(res::replacing::kYes);
  SaveWith(choose);
  EXPECT_EQ(hb->folderDialogs.back().initialFolder, folder.string());
  EXPECT_EQ(asked.size(), 2u);  // both are there now
  ASSERT_EQ(savedBoxes.size(), 2u);
  EXPECT_EQ(savedBoxes[1].text, "Saved 2 files, each as an analysis, into\n" + folder.string());
  const std::string system = ReadAll(folder / "GAME01.txt");
  EXPECT_NE(system.find("SYSTEM tape 55h name 'GAME01'\r"), std::string::npos) << system;
  EXPECT_TRUE(hb->fileDialogs.empty());

  // "Yes to all" and "No to all" answer for the rest; Cancel stops.
  struct Case {
    int button;
    std::size_t questions;
    const char* gameText;  // what GAME01.txt holds afterwards
    bool boxShown;
  };
  const Case cases[] = {
      {res::replacing::kNoToAll, 1, "older", true},
      {res::replacing::kYesToAll, 1, nullptr, true},
      {res::replacing::kCancel, 1, "older", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::ofstream(folder / "A.txt") << "older";
    std::ofstream(folder / "GAME01.txt") << "older";
    asked.clear();
    savedBoxes.clear();
    hb->AnswerFolderDialog(folder.string());
    answer(c.button);
    SaveWith(choose);
    EXPECT_EQ(asked.size(), c.questions);
    EXPECT_EQ(ReadAll(folder / "A.txt") == "older", c.button != res::replacing::kYesToAll);
    if (c.gameText) {
      EXPECT_EQ(ReadAll(folder / "GAME01.txt"), c.gameText);
    }
    EXPECT_EQ(savedBoxes.size(), c.boxShown ? 1u : 0u);
  }
}

}  // namespace
}  // namespace bitloom::test
