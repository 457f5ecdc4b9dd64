#pragma once
// The program holds paths as UTF-8 text. POSIX file systems take those bytes as
// they are; Windows wants UTF-16, which std::filesystem converts to from UTF-8.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bitloom {

inline std::filesystem::path NativePath(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string Utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

#ifdef _WIN32
// The arguments wmain is given, as the UTF-8 text the program holds.
inline std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8Path(std::filesystem::path(argv[i])));
  return args;
}
#endif

}  // namespace bitloom
