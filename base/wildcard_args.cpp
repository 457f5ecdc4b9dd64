/*
 * Replaces each wildcard argument after the first by the names it matches, and passes on the rest
 * as they are. The argument is cut at its last separator, and only the part behind it is compared
 * with the entries of that one directory. No result from Matches means "keep the argument", which
 * covers plain names and directories that cannot be opened alike.
 */
#include "base/wildcard_args.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/native_path.h"
#include "base/wildcard_match.h"

namespace bitloom {
namespace {

std::vector<std::string> Matches(const std::string& pattern) {
  const std::size_t cut = pattern.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::vector<std::string> names;
  if (name.find_first_of("*?") == std::string::npos) return names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(NativePath(dir.empty() ? "." : dir), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string found = Utf8Path(it->path().filename());
    // Hidden entries come only when the pattern asks for a leading dot.
    if (found.starts_with('.') && !name.starts_with('.')) continue;
    if (WildcardMatch(name, found)) names.push_back(found);
  }
  std::sort(names.begin(), names.end());
  for (std::string& n : names) n = dir + n;
  return names;
}

}  // namespace

std::vector<std::string> ExpandWildcardArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::vector<std::string> found =
        i == 0 || args[i].starts_with('-') ? std::vector<std::string>{} : Matches(args[i]);
    if (found.empty()) {
      out.push_back(args[i]);
    } else {
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  return out;
}

}  // namespace bitloom
