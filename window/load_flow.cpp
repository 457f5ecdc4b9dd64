/*
 * Turns the command line's text into the file to open and the window title, without touching a
 * window. OpenCommandLine cuts out the path, checks its length, searches the directory and checks
 * the path it found, stopping at the first failure. The remaining functions compose or adjust the
 * strings shown to the user.
 */
#include "window/load_flow.h"

#include "ui/services.h"

namespace bitloom {
namespace {

UserMessage WhatMessage(const char* text, std::string_view path) {
  return UserMessage{std::string(text) + std::string(path), kTitleWhat, MessageIcon::Exclamation};
}

}  // namespace

// Without a closing quote or a space, find gives npos and substr takes all the rest.
std::string PathFromCommandLine(std::string_view commandLine) {
  if (!commandLine.empty() && commandLine.front() == '"') {
    const std::string_view rest = commandLine.substr(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(commandLine.substr(0, commandLine.find(' ')));
}

std::string WindowTitle(std::string_view name) { return "Bitloom - " + std::string(name); }

std::string SelectorEntry(std::string_view name, std::string_view onTape) {
  std::string entry(name);
  if (!onTape.empty()) entry.append("  ").append(onTape);
  return entry;
}

// The old mark is removed first, so a title that already carries it never gains a second one.
std::string TitleForDecoder(std::string_view title, bool rescue) {
  constexpr std::string_view kRescueMark = " (rescue)";
  std::string plain(title);
  if (plain.size() >= kRescueMark.size() && plain.ends_with(kRescueMark))
    plain.resize(plain.size() - kRescueMark.size());
  return rescue ? plain + std::string(kRescueMark) : plain;
}

std::optional<UserMessage> PathTooLong(std::string_view path) {
  if (path.size() <= kMaxPathLength) return std::nullopt;
  return WhatMessage("The file name is too long\n", path);
}

CommandLineOpen OpenCommandLine(std::string_view commandLine) {
  CommandLineOpen out;
  const std::string path = PathFromCommandLine(commandLine);
  // The assignment is meant: it stores the message and tests whether there is one.
  if ((out.failure = PathTooLong(path))) return out;
  const std::optional<ui::FoundFile> found = ui::FindFirstFile(path);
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
