#pragma once
// Windows leaves wildcards in a program's arguments to the program: an
// argument whose name part holds '*' or '?' stands for the files it matches,
// in the order of their names, as the platform's own programs take it.

#include <string>
#include <vector>

namespace bitloom {

// argv[0] and options (from "-" on) stay as they are, as does a pattern that
// matches nothing; the directory part of a pattern is taken as written.
std::vector<std::string> ExpandWildcardArguments(const std::vector<std::string>& args);

}  // namespace bitloom
