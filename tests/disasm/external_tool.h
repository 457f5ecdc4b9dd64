/*
 * Lets tests hand files to command-line tools and read back the results. A test first passes
 * BITLOOM_NEED_TOOL, then writes its input into a ToolDir, runs the tool with RunCommand on paths
 * from File, and checks the status before it uses the output. The ToolDir must outlive those
 * steps, since its destructor deletes the files.
 */
#pragma once
// The Debian Z80 tools the disassembler is checked against. A test skips
// when one is missing, unless BITLOOM_REQUIRE_TOOLS is set (the test
// command sets it and installs them), where a skip would hide a fault.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bitloom::test {

inline bool OnPath(const std::string& tool) {
  const std::string command = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// FAIL and GTEST_SKIP return from the enclosing function, so this belongs directly in a test body;
// in a helper it would leave only the helper.
#define BITLOOM_NEED_TOOL(tool)                                               \
  do {                                                                        \
    if (!::bitloom::test::OnPath(tool)) {                                     \
      if (std::getenv("BITLOOM_REQUIRE_TOOLS"))                               \
        FAIL() << tool << " is not on PATH (apt-get install " << tool << ")"; \
      GTEST_SKIP() << tool << " is not on PATH";                              \
    }                                                                         \
  } while (0)

struct CommandResult {
  // Stays -1 when popen fails, so a check against 0 catches that too.
  int status = -1;
  std::string out;  // stdout, and stderr when asked for
};

inline CommandResult RunCommand(const std::string& command, bool withErrors = true) {
  CommandResult result;
  FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  // A wait status, not the exit code: on Linux exit 1 arrives as 256, so compare only with 0.
  result.status = pclose(pipe);
  return result;
}

// A folder of its own for each test, removed afterwards.
class ToolDir {
 public:
  ToolDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name depends only on the test, so two ToolDirs alive in one test would share a folder
    // and the second would empty it.
    path_ = std::filesystem::temp_directory_path() /
            ("bitloom-disasm-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ToolDir() { std::filesystem::remove_all(path_); }
  ToolDir(const ToolDir&) = delete;
  ToolDir& operator=(const ToolDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

  void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::ofstream out(File(name), std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
  }
  std::vector<std::uint8_t> ReadBytes(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    // A missing file reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace bitloom::test
