#pragma once
// Paths as the program holds them: at most 259 characters (a 260-character
// buffer with its terminator), split into a directory part and a name part.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace bitloom {

inline constexpr std::size_t kMaxPathLength = 259;

// Both '\\' and '/' separate: the program runs on POSIX systems as well.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The text after the last separator, or the whole path when it has none.
inline std::string_view NamePart(std::string_view path) {
  const auto it = std::find_if(path.rbegin(), path.rend(), IsPathSeparator);
  return path.substr(static_cast<std::size_t>(path.rend() - it));
}

// The path up to and including its last separator; empty when it has none.
inline std::string_view DirectoryPart(std::string_view path) {
  return path.substr(0, path.size() - NamePart(path).size());
}

}  // namespace bitloom
