/*
 * Saves files through OutputFile and checks that the target ends up either wholly replaced or just
 * as it was, with no temporary file beside it. A save runs Open, then Write or WriteAt, then
 * Commit; leaving out Commit or calling Abandon drops what was written. The fixture gives each
 * test a folder of its own, and the tests look at both the contents of the target and the list of
 * names in that folder. Links, permissions, refused paths and failing writes are covered, partly
 * by platform.
 */
#include "save/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "base/native_path.h"

namespace bitloom {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests do not meet each other's files.
    dir_ = fs::temp_directory_path() /
           ("bitloom-out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // The OutputFile objects are locals of the tests and gone by now, so an entry still in the
    // ledger is an allocation that was not given back.
    EXPECT_EQ(Ledger().Count(), 0u);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next step reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Nothing but the named files: no temporary file left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order; sorting makes the comparison with a written list
    // possible.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns the first failure, or nothing on success. The result of Write is not looked at: a
  // write that fails is reported by Commit.
  static std::optional<UserMessage> Save(const std::string& path, const std::string& text) {
    OutputFile out;
    if (auto failure = out.Open(path)) return failure;
    out.Write(text.data(), text.size());
    return out.Commit();
  }
  fs::path dir_;
};

TEST_F(OutputFileTest, ReplacingALongerFileLeavesExactlyWhatWasWritten) {
  const auto path = PathOf("out.cas");
  // Longer than the new text, so old bytes left after the fifth would show.
  Put(path, std::string(5000, 'x'));
  ASSERT_FALSE(Save(path, "short"));
  EXPECT_EQ(Get(path), "short");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.cas"});
}

TEST_F(OutputFileTest, LargeAndSmallWritesAndAPatchKeepTheirOrder) {
  const auto path = PathOf("big.wav");
  std::string expected;
  OutputFile out;
  ASSERT_FALSE(out.Open(path));
  for (std::size_t size :
       {std::size_t{3}, std::size_t{700000}, std::size_t{2500000}, std::size_t{1}, std::size_t{900000}}) {
    // The sizes give five different letters (3 gives d, 700000 gives c), so pieces that changed
    // places would be noticed.
    const std::string piece(size, static_cast<char>('a' + size % 26));
    out.Write(piece.data(), size);
    expected += piece;
  }
  // Covers offsets 1 to 5, the last two bytes of the first piece and the first three of the
  // second. The write that follows must go on at the end of the file, not after the patch.
  out.WriteAt(1, "PATCH", 5);
  expected.replace(1, 5, "PATCH");
  out.Write("end", 3);
  expected += "end";
  EXPECT_FALSE(out.failed());
  ASSERT_FALSE(out.Commit());
  EXPECT_EQ(Get(path), expected);
}

#ifndef _WIN32
TEST_F(OutputFileTest, ASymbolicLinkIsFollowedToItsFile) {
  fs::create_directories(dir_ / "real");
  const auto target = (dir_ / "real" / "tape.cas").string();
  Put(target, "old contents");
  // The link is relative and counts from the link's own folder, not from the working directory.
  fs::create_symlink(fs::path("real") / "tape.cas", dir_ / "link.cas");
  ASSERT_FALSE(Save(PathOf("link.cas"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.cas"));
  EXPECT_EQ(Get(target), "new");
  // The folder of the real file is checked too, as a temporary file could have been left there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), {}), 1);
}

TEST_F(OutputFileTest, PermissionBitsOfTheTargetAreKept) {
  const auto path = PathOf("kept.wav");
  Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_FALSE(Save(path, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The mask is set to a known value, so a new file must get 0666 less 022, which is 0644,
  // whatever the user's own setting. It holds for the whole process and is put back after the
  // save.
  const mode_t mask = ::umask(022);
  ASSERT_FALSE(Save(PathOf("fresh.wav"), "new"));
  ::umask(mask);
  ASSERT_EQ(::stat(PathOf("fresh.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

#endif

TEST_F(OutputFileTest, PathsThatCannotBeCreatedGiveTheOpeningError) {
  fs::create_directories(dir_ / "folder");
  // A folder that does not exist, a path that is itself a folder, and an empty path.
  for (const std::string& path : {PathOf("missing/out.cas"), PathOf("folder"), std::string()}) {
    OutputFile out;
    const auto failure = out.Open(path);
    ASSERT_TRUE(failure) << path;
    EXPECT_EQ(failure->text, "Error opening file");
    EXPECT_EQ(failure->title, "Bitloom WHAT!");
    EXPECT_EQ(failure->icon, MessageIcon::Exclamation);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

#ifdef _WIN32
// A read-only file is not replaced behind its back, and a path in any script
// reaches the file system as the UTF-8 it is.
TEST_F(OutputFileTest, AReadOnlyTargetStaysAsItWasAndNonAsciiNamesWork) {
  const auto path = PathOf("locked.cas");
  Put(path, "old");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto failure = Save(path, "new");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, kErrorOpeningFile);
  EXPECT_EQ(Get(path), "old");
  // Windows can refuse to delete a read-only file, so write access is restored before the folder
  // is cleared.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);

  const std::string name = "B\xC3\xA4nder \xE2\x80\x94 \xE6\xB5\x8B.cas";
  const std::string wide = Utf8Path(dir_) + "/" + name;
  std::ofstream(dir_ / NativePath(name), std::ios::binary) << "an older, longer tape";
  ASSERT_FALSE(Save(wide, "tape"));
  std::ifstream in(dir_ / NativePath(name), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tape");
  EXPECT_TRUE(fs::exists(dir_ / NativePath(name)));
  // The locked file and this one. A name converted wrongly would have made a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}
#else
// A file that may not be written is not replaced behind its back, even in a
// folder where a new file could be made.
TEST_F(OutputFileTest, AReadOnlyTargetGivesTheOpeningErrorAndStaysAsItWas) {
  const auto path = PathOf("locked.cas");
  Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // The child may run as another user, who must be able to create files here; otherwise the folder
  // and not the file would cause the refusal.
  fs::permissions(dir_, fs::perms::all);
  // Root may write any file, so the save runs as an ordinary user in a child.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
        const auto failure = Save(path, "new");
        std::_Exit(failure && failure->text == kErrorOpeningFile && Get(path) == "old" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Get(path), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"locked.cas"});
}

// A file size limit makes the kernel refuse writes as a full disk would.
TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const auto path = PathOf("keep.cas");
  Put(path, "precious");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // The signal sent at the size limit ends the process by default. When it is ignored, the write
  // call returns an error instead.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered, so it can be raised again without privileges. The 3 MiB
  // written below go far past it.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit and the signal handler are back, because both
  // act on the whole process.
  const auto failure = Save(path, std::string(3 << 20, 'z'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "Error writing file");
  EXPECT_EQ(failure->title, "Bitloom WHAT!");
  EXPECT_EQ(Get(path), "precious");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.cas"});
}

#endif

TEST_F(OutputFileTest, AnAbandonedFileLeavesNothing) {
  const auto path = PathOf("gone.wav");
  {
    // Goes out of scope without Commit: the target, which did not exist before, must not appear.
    OutputFile out;
    ASSERT_FALSE(out.Open(path));
    out.Write("abc", 3);
  }
  Put(PathOf("kept.wav"), "old");
  {
    OutputFile out;
    ASSERT_FALSE(out.Open(PathOf("kept.wav")));
    out.Write("abc", 3);
    // Given up by an explicit call, this time over an existing file, which must keep its old text.
    out.Abandon();
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"kept.wav"});
  EXPECT_EQ(Get(PathOf("kept.wav")), "old");
}

}  // namespace
}  // namespace bitloom
