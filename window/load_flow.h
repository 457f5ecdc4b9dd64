#pragma once
// The load flow's parts that need no window: the path named on the command
// line, the window title, and the directory search that turns a name or a
// wildcard pattern into the file to open.

#include <optional>
#include <string>
#include <string_view>

#include "base/path_name.h"
#include "base/user_message.h"

namespace bitloom {

// The path from the command line's text: after a leading double quote up to
// the next one (or the end), quotes removed; otherwise up to the first space.
std::string PathFromCommandLine(std::string_view commandLine);

// "Bitloom - " and the name.
std::string WindowTitle(std::string_view name);
// The title with " (rescue)" at its end while the rescue decoder reads the
// recordings, and without it otherwise.
std::string TitleForDecoder(std::string_view title, bool rescue);

// The file selector's entry for a file: its name, then what the tape says
// it holds, so that files of one recording can be told apart.
std::string SelectorEntry(std::string_view name, std::string_view onTape);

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
