/*
 * Exercises the file search, the default-extension rule and the dialog services as a caller sees
 * them. The search runs on real files in a temporary directory; boxes, dialogs, text width and
 * exit go to a headless backend that records requests and plays back queued answers, so an answer
 * has to be queued before the call that needs it. The installed backend is shared by the whole
 * process, which is why the last test puts back the one it takes out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/headless/headless_backend.h"
#include "ui/services.h"

namespace bitloom::ui {
namespace {

namespace fs = std::filesystem;

class DirectorySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bitloom_search_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that died before TearDown leaves its directory behind, and a later run with the same
    // seed would find those files.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub.wav");
    for (const char* name : {"b.WAV", "a.wav", "tape one.wav", "c.txt"}) std::ofstream(dir_ / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // An empty name gives the directory with a trailing separator, which is what the last case in
  // the table searches for.
  std::string In(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Where several files match, the one first by name is expected: "*.wav" fits a.wav, b.WAV and
// "tape one.wav", and a.wav wins although b.WAV was written before it.
TEST_F(DirectorySearch, FindsTheFirstMatchOfANameOrPattern) {
  struct Case {
    const char* pattern;
    const char* found;  // null: nothing
  };
  const Case cases[] = {
      {"*.wav", "a.wav"},
      {"*.WAV", "a.wav"},
      {"?.WAV", "a.wav"},
      {"b*", "b.WAV"},
      {"b.WAV", "b.WAV"},
      {"tape one.wav", "tape one.wav"},
      {"tape*", "tape one.wav"},
      {"B.WAV", "b.WAV"},  // a plain name not there as spelled matches regardless of case
      {"*.mp3", nullptr},
      {"sub.wav", nullptr},
      {"sub*", nullptr},  // directories are not files
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto found = FindFirstFile(In(c.pattern));
    if (c.found) {
      ASSERT_TRUE(found) << c.pattern;
      EXPECT_EQ(found->name, c.found) << c.pattern;
      EXPECT_EQ(found->path, In(c.found)) << c.pattern;
    } else {
      EXPECT_FALSE(found) << c.pattern << " found " << found->name;
    }
  }
  EXPECT_FALSE(FindFirstFile((dir_ / "missing" / "*.wav").string()));
}

// The dot in "dir.x" belongs to a directory and does not stop ".WAV" from being added. A trailing
// dot counts as an extension already there, and a path without a file name gains nothing.
TEST(DefaultExtension, IsAddedOnlyToANameWithoutOne) {
  struct Case {
    const char* path;
    const char* ext;
    const char* result;
  };
  const Case cases[] = {
      {"tape", "WAV", "tape.WAV"}, {"tape.wav", "WAV", "tape.wav"}, {"dir.x/tape", "WAV", "dir.x/tape.WAV"},
      {"tape", "", "tape"},        {"tape.", "WAV", "tape."},       {"dir/", "WAV", "dir/"}};
  for (const Case& c : cases) EXPECT_EQ(WithDefaultExtension(c.path, c.ext), c.result) << c.path;
}

TEST(HeadlessServices, RecordBoxesAndAnswerFromTheScript) {
  auto& hb = headless::InstallHeadless();
  EXPECT_EQ(ShowMessage({"first\nline", "Bitloom WHAT?", MessageIcon::Exclamation}), MessageResult::Ok);
  hb.AnswerMessageBox(MessageResult::Cancel);
  MessageBoxOptions ask;
  ask.text = "sure?";
  ask.title = "t";
  ask.icon = MessageIcon::Stop;
  ask.buttons = MessageButtons::OkCancel;
  EXPECT_EQ(ShowMessageBox(ask), MessageResult::Cancel);
  ASSERT_EQ(hb.messageBoxes.size(), 2u);
  EXPECT_EQ(hb.messageBoxes[0].text, "first\nline");
  EXPECT_EQ(hb.messageBoxes[0].title, "Bitloom WHAT?");
  EXPECT_EQ(hb.messageBoxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(hb.messageBoxes[1].icon, MessageIcon::Stop);
  EXPECT_EQ(hb.messageBoxes[1].buttons, MessageButtons::OkCancel);

  FileDialogOptions open;
  open.title = "Open (*.WAV)";
  open.filters = {{"Audio file (*.wav)", "*.WAV"}, {"All files (*.*)", "*.*"}};
  open.defaultExtension = "WAV";
  EXPECT_FALSE(ShowOpenFileDialog(open));  // unscripted: cancelled
  // Answers are used up in order: the first has no extension and gains ".WAV" from
  // defaultExtension, the second keeps its own.
  hb.AnswerFileDialog(std::string("/tmp/tape"));
  hb.AnswerFileDialog(std::string("/tmp/tape.cas"));
  EXPECT_EQ(ShowOpenFileDialog(open).value_or(""), "/tmp/tape.WAV");
  EXPECT_EQ(ShowOpenFileDialog(open).value_or(""), "/tmp/tape.cas");
  ASSERT_EQ(hb.fileDialogs.size(), 3u);
  EXPECT_EQ(hb.fileDialogs[0].title, "Open (*.WAV)");
  ASSERT_EQ(hb.fileDialogs[0].filters.size(), 2u);
  EXPECT_EQ(hb.fileDialogs[0].filters[1].pattern, "*.*");

  // The save dialog asks before an existing file is taken; a refusal keeps it open.
  const std::filesystem::path existing =
      std::filesystem::temp_directory_path() / "bitloom_services_exists.cas";
  std::ofstream(existing) << "old";
  FileDialogOptions save;
  save.title = "Open (file to save to)";
  save.confirmOverwrite = true;
  // One call uses all three answers: the existing path raises the prompt, the refusal discards it,
  // and the next path is taken without a prompt as long as no such file is there. So only one
  // prompt is recorded below.
  hb.AnswerFileDialog(existing.string());
  hb.AnswerOverwrite(false);
  hb.AnswerFileDialog(std::string("/tmp/bitloom-new-name.cas"));
  EXPECT_EQ(ShowSaveFileDialog(save).value_or(""), "/tmp/bitloom-new-name.cas");
  EXPECT_EQ(hb.fileDialogs.back().mode, FileDialogMode::Save);
  EXPECT_EQ(hb.overwritePrompts, std::vector<std::string>{existing.string()});
  hb.AnswerFileDialog(existing.string());  // unscripted answer: replace
  EXPECT_EQ(ShowSaveFileDialog(save).value_or(""), existing.string());
  EXPECT_EQ(hb.overwritePrompts.size(), 2u);
  std::filesystem::remove(existing);

  hb.listCharWidth = 7;
  EXPECT_EQ(TextWidthInListFont(" "), 7);
  EXPECT_EQ(TextWidthInListFont("abc"), 21);
  // The headless backend notes the status and returns, so the test runs on.
  ExitProcess(1);
  EXPECT_EQ(hb.exitStatuses, std::vector<int>{1});
}

TEST(Services, StopLoudlyWithoutABackend) {
  auto saved = InstallBackend(nullptr);
  EXPECT_FALSE(HasBackend());
  // The death happens in a child process, so this process still reaches the restore below.
  EXPECT_DEATH(TextWidthInListFont(" "), "no user-interface backend");
  InstallBackend(std::move(saved));
}

}  // namespace
}  // namespace bitloom::ui
