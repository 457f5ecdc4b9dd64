/*
 * Checks how a command line turns into a recording to open or a failure to show. Two table tests
 * work on text alone: cutting the path out of the line, and splitting a path into folder and name.
 * The others need real files, so a fixture fills a scratch folder before each test and removes it
 * afterwards. Its path helpers build both the command line and the expected result, so the
 * expectations hold wherever that folder lies.
 */
#include "window/load_flow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bitloom {
namespace {

namespace fs = std::filesystem;

// A leading quote takes everything up to the next quote, or to the end of the line if none
// follows; without one the path stops at the first space. So the second row drops its -x, and an
// empty line gives an empty path.
TEST(CommandLine, TakesAQuotedPathOrTheFirstWord) {
  struct {
    const char* line;
    const char* path;
  } cases[] = {
      {"\"C:\\My Tapes\\side a.wav\"", "C:\\My Tapes\\side a.wav"},
      {"\"/tmp/my tapes/a.wav\" -x", "/tmp/my tapes/a.wav"},
      {"\"no closing quote.wav", "no closing quote.wav"},
      {"tape.wav and more text", "tape.wav"},
      {"tape.wav", "tape.wav"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathFromCommandLine(c.line), c.path) << c.line;
}

// Both slashes separate, whichever comes last. The folder keeps its separator, so folder plus name
// gives the path back.
TEST(NamePart, IsTheTextAfterTheLastSeparator) {
  struct {
    const char* path;
    const char* name;
    const char* dir;
  } cases[] = {
      {"C:\\tapes\\side a.wav", "side a.wav", "C:\\tapes\\"},
      {"/home/u/tapes/x.wav", "x.wav", "/home/u/tapes/"},
      {"mixed/dir\\x.wav", "x.wav", "mixed/dir\\"},
      {"x.wav", "x.wav", ""},
      {"dir\\", "", "dir\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
  }
  EXPECT_EQ(WindowTitle("side a.wav"), "Bitloom - side a.wav");
}

class OpenCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("bitloom-view-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "c.wav");  // a directory is no recording
    for (const char* name : {"b tape.wav", "a2.wav", "a1.wav", "notes.txt", "[x].wav"}) {
      std::ofstream(dir_ / name) << "RIFF";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  std::string Quoted(const std::string& name) const {
    std::string line = "\"";
    line += In(name);
    line += '"';
    return line;
  }
  static std::string Text(const char* head, const std::string& path) {
    std::string text = head;
    text += path;
    return text;
  }

  fs::path dir_;
};

// Two files fit a*.wav, and a2.wav was created first: expecting a1.wav means the match goes by
// name, not by age.
TEST_F(OpenCommandLineTest, OpensTheFileOrThePatternsFirstMatch) {
  struct {
    std::string line, path, name;
  } cases[] = {
      {Quoted("b tape.wav"), In("b tape.wav"), "b tape.wav"},
      {In("a2.wav") + " more text", In("a2.wav"), "a2.wav"},
      {In("a*.wav"), In("a1.wav"), "a1.wav"},
      {In("?2.wav"), In("a2.wav"), "a2.wav"},
      {In("A1.WAV"), In("a1.wav"), "a1.wav"},     // spelled as the file system has it
      {In("[x].wav"), In("[x].wav"), "[x].wav"},  // brackets are no wildcard
      {In("*.txt"), In("notes.txt"), "notes.txt"},
  };
  for (const auto& c : cases) {
    const CommandLineOpen r = OpenCommandLine(c.line);
    // The streamed text is evaluated only when the expectation fails, so failure is set whenever
    // it is dereferenced.
    EXPECT_FALSE(r.failure) << c.line << ": " << r.failure->text;
    EXPECT_EQ(r.wavPath, c.path) << c.line;
    EXPECT_EQ(r.title, WindowTitle(c.name)) << c.line;
  }
}

TEST_F(OpenCommandLineTest, RefusesWhatItCannotOpen) {
  // No such file exists either, so this row also shows that the length is reported ahead of the
  // missing file.
  const std::string longPath = In(std::string(300, 'x') + ".wav");
  struct {
    std::string line, text;
  } cases[] = {
      {In("zzz*.wav"), Text("Error opening file\n", In("zzz*.wav"))},
      {In("c.wav"), Text("Error opening file\n", In("c.wav"))},
      {In("b") + " tape.wav", Text("Error opening file\n", In("b"))},  // unquoted: cut at the space
      {In("missing/a1.wav"), Text("Error opening file\n", In("missing/a1.wav"))},
      {longPath, Text("The file name is too long\n", longPath)},
  };
  for (const auto& c : cases) {
    const CommandLineOpen r = OpenCommandLine(c.line);
    ASSERT_TRUE(r.failure) << c.line;
    EXPECT_EQ(r.failure->text, c.text);
    EXPECT_EQ(r.failure->title, "Bitloom WHAT?");
    EXPECT_EQ(r.failure->icon, MessageIcon::Exclamation);
    EXPECT_TRUE(r.wavPath.empty());
  }
}

TEST_F(OpenCommandLineTest, PathAtTheLimitIsAccepted) {
  const std::string base = In("");
  // The sizes are unsigned: a longer base would wrap the subtraction below to a huge count. With a
  // limit of 100 and a base of 30, 66 letters and the 4 of .wav make exactly 100.
  ASSERT_LT(base.size(), kMaxPathLength - 4);
  const std::string name = std::string(kMaxPathLength - base.size() - 4, 'y') + ".wav";
  const std::string path = base + name;
  ASSERT_EQ(path.size(), kMaxPathLength);
  std::ofstream(path) << "RIFF";
  const CommandLineOpen r = OpenCommandLine(path);
  EXPECT_FALSE(r.failure);
  EXPECT_EQ(r.wavPath, path);
}

}  // namespace
}  // namespace bitloom
