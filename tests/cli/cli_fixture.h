#pragma once
// Runs the real bitloom-cli in a folder of its own and captures what it says.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/native_path.h"

namespace bitloom {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

#ifdef _WIN32

// cmd.exe runs the command line; no argument here holds a double quote.
inline std::string Quote(const std::string& s) { return '"' + s + '"'; }

// Runs bitloom-cli with the arguments in `dir`, capturing both streams.
inline Result RunCli(const std::vector<std::string>& args, const fs::path& dir = fs::temp_directory_path()) {
  const fs::path err = dir / "stderr.txt";
  std::string cmd = "cd /d " + Quote(Utf8Path(dir)) + " && " + Quote(BITLOOM_CLI);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " 2>" + Quote(Utf8Path(err));
  Result r;
  FILE* p = _wpopen(NativePath(cmd).c_str(), L"rb");
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = _pclose(p);
  r.err = ReadFile(err);
  return r;
}

#else

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs bitloom-cli with the arguments in `dir`, capturing both streams.
inline Result RunCli(const std::vector<std::string>& args, const fs::path& dir = fs::temp_directory_path()) {
  const fs::path err = dir / "stderr.txt";
  std::string cmd = "cd " + Quote(Utf8Path(dir)) + " && " + Quote(BITLOOM_CLI);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " 2>" + Quote(Utf8Path(err));
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(err);
  return r;
}

#endif

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bitloom-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()));  // two builds testing at once get folders of their own
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path dir_;
};

// A Level II program whose lines run 10, 20, 15 and whose first line holds
// the byte FCh, recorded by the clean-WAV writer.
inline std::vector<std::uint8_t> FaultyLevel2Program() {
  std::vector<std::uint8_t> raw(256, 0x00);
  raw.insert(raw.end(), {0xA5, 0xD3, 0xD3, 0xD3, 'X'});
  std::uint16_t address = 0x42E9;
  const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lines = {
      {10, {0xB2, ' ', 0xFC}}, {20, {0x80}}, {15, {0x80}}};
  for (const auto& [number, text] : lines) {
    const auto next = static_cast<std::uint16_t>(address + 4 + text.size() + 1);
    for (unsigned b :
         {unsigned{next} & 0xFF, unsigned{next} >> 8, unsigned{number} & 0xFF, unsigned{number} >> 8})
      raw.push_back(static_cast<std::uint8_t>(b));
    for (std::uint8_t b : text) raw.push_back(b);
    raw.push_back(0x00);
    address = next;
  }
  raw.push_back(0x00);
  raw.push_back(0x00);
  return raw;
}

// The sample with 15 ms of silence in the middle of file 1's data: a dropout
// the exact decoder stumbles over and the rescue decoder marks.
inline fs::path SampleWithDropout(const fs::path& dir) {
  std::string bytes = ReadFile(BITLOOM_SAMPLE);
  constexpr std::size_t kHeader = 46;  // the clean-WAV writer's header, 8-bit mono
  constexpr std::size_t kAt = 115000, kLength = 22050 * 15 / 1000;
  std::fill(bytes.begin() + kHeader + kAt, bytes.begin() + kHeader + kAt + kLength, '\x80');
  const fs::path p = dir / "dropout.wav";
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

}  // namespace bitloom
