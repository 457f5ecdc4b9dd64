/*
 * Turns the text of a command line into a file to load and a window title, or into a message
 * refusing it. OpenCommandLine drives the rest: it cuts out the path, checks its length, lets
 * FindFirstMatch search the directory, then checks the length of what was found. The functions
 * share no state; NamePart and DirectoryPart return views into the caller's text, which must
 * outlive them.
 */
#include "wav/load_flow.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "app/wildcard_match.h"

namespace bitloom {
namespace {

constexpr const char* kWhatTitle = "Bitloom WHAT?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

UserMessage WhatMessage(const char* text, std::string_view path) {
  return UserMessage{std::string(text) + std::string(path), kWhatTitle, MessageIcon::Exclamation};
}

}  // namespace

std::string PathFromCommandLine(std::string_view commandLine) {
  if (!commandLine.empty() && commandLine.front() == '"') {
    const std::string_view rest = commandLine.substr(1);
    // Without a closing quote find gives npos, and substr keeps everything to the end.
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(commandLine.substr(0, commandLine.find(' ')));
}

std::string_view NamePart(std::string_view path) {
  const auto it = std::find_if(path.rbegin(), path.rend(), IsSeparator);
  // For "a/b.wav" the iterator rests on the slash and rend() - it is 2, so the name starts at
  // index 2; with no separator the difference is 0.
  return path.substr(static_cast<std::size_t>(path.rend() - it));
}

std::string_view DirectoryPart(std::string_view path) {
  return path.substr(0, path.size() - NamePart(path).size());
}

std::string WindowTitle(std::string_view name) { return "Bitloom - " + std::string(name); }

std::optional<FoundFile> FindFirstMatch(std::string_view pattern) {
  const std::string dir(DirectoryPart(pattern));
  const std::string_view namePattern = NamePart(pattern);
  if (namePattern.empty()) return std::nullopt;
  const bool wild = namePattern.find_first_of("*?") != std::string_view::npos;
  // An exact hit returns before the search, which ignores case and could pick "A.WAV" when "a.wav"
  // was asked for.
  if (!wild && IsRegularFile(std::string(pattern))) {
    return FoundFile{std::string(pattern), std::string(namePattern)};
  }

  // Backslashes are separators only where the platform says so; on POSIX the
  // directory is opened with forward slashes.
  std::string openDir = dir.empty() ? std::string(".") : dir;
#ifndef _WIN32
  std::replace(openDir.begin(), openDir.end(), '\\', '/');
#endif
  std::vector<std::string> names;
  if (DIR* d = ::opendir(openDir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (WildcardMatch(namePattern, name)) names.emplace_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting makes the pick repeatable, with "B.wav" ahead of "a.wav" by
  // byte value.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (IsRegularFile(openDir + "/" + name)) {
      // A non-empty openDir already ends with its separator, so the name is appended directly.
      return FoundFile{dir.empty() ? name : openDir + name, name};
    }
  }
  return std::nullopt;
}

std::optional<UserMessage> PathTooLong(std::string_view path) {
  if (path.size() <= kMaxPathLength) return std::nullopt;
  return WhatMessage("The file name is too long\n", path);
}

CommandLineOpen OpenCommandLine(std::string_view commandLine) {
  CommandLineOpen out;
  const std::string path = PathFromCommandLine(commandLine);
  // The assignment is also the test: a set failure returns before the disk is touched.
  if ((out.failure = PathTooLong(path))) return out;
  const std::optional<FoundFile> found = FindFirstMatch(path);
  if (!found) {
    out.failure = WhatMessage("Error opening file\n", path);
    return out;
  }
  // A pattern can expand to a longer name than it was.
  if ((out.failure = PathTooLong(found->path))) return out;
  out.title = WindowTitle(found->name);
  out.wavPath = found->path;
  return out;
}

}  // namespace bitloom
