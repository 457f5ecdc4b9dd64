#pragma once
// The load flow's parts that need no window: the path named on the command
// line, the name part of a path, the window title, and the directory search
// that turns a name or a wildcard pattern into the file to open.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/user_message.h"

namespace bitloom {

// Paths are held in 260-character buffers: 259 and a terminator.
inline constexpr std::size_t kMaxPathLength = 259;

// The path from the command line's text: after a leading double quote up to
// the next one (or the end), quotes removed; otherwise up to the first space.
std::string PathFromCommandLine(std::string_view commandLine);

// The text after the last separator, or the whole path when it has none.
// Both '\\' and '/' separate: the program runs on POSIX systems as well.
std::string_view NamePart(std::string_view path);
// The path up to and including its last separator; empty when it has none.
std::string_view DirectoryPart(std::string_view path);

// "Bitloom - " and the name.
std::string WindowTitle(std::string_view name);

struct FoundFile {
  std::string path;  // the directory part of the pattern and the name found
  std::string name;  // as the file system spells it
};

// Looks a name or a pattern ('*' any run of characters, '?' any one) up in its
// directory: the first matching regular file in byte order of the names. A
// name without wildcards that exists as spelled is found directly; otherwise
// letters match regardless of case, as the platform the tapes come from does.
std::optional<FoundFile> FindFirstMatch(std::string_view pattern);

// The message refusing a path longer than kMaxPathLength, or nothing when it
// fits. Every entry point checks: a cut path would name another file.
std::optional<UserMessage> PathTooLong(std::string_view path);

struct CommandLineOpen {
  std::string wavPath;  // the file to load
  std::string title;    // the window title to set before loading
  // When set, show it and end the program with exit status 1.
  std::optional<UserMessage> failure;
};

// The command-line entry point up to the load: the path, the search, the
// title. A path longer than kMaxPathLength is refused with its own message
// rather than cut to a different file's name.
CommandLineOpen OpenCommandLine(std::string_view commandLine);

}  // namespace bitloom
