// bitloom [--rescue] [FILE.wav]: the window program. The one place that
// chooses the backend: Win32 on Windows, wxWidgets elsewhere.

#include "window/tape_app.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "base/native_path.h"
#include "base/wildcard_args.h"
#include "ui/win32/win32_backend.h"

// Windows passes the arguments as UTF-16; the program's paths are UTF-8.
int wmain(int argc, wchar_t** wargv) {
  // The shell leaves wildcards to the program: a pattern opens its first match.
  const std::vector<std::string> args = bitloom::ExpandWildcardArguments(bitloom::Utf8Arguments(argc, wargv));
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const int count = static_cast<int>(argv.size());
  bitloom::CTapeApp app(bitloom::CommandLineFromArguments(count, argv.data()),
                        bitloom::RescueFlagInArguments(count, argv.data()));
  return bitloom::ui::win32::RunApplication([&app] { app.InitInstance(); });
}
#else
#include "ui/wx/wx_backend.h"

int main(int argc, char** argv) {
  bitloom::CTapeApp app(bitloom::CommandLineFromArguments(argc, argv),
                        bitloom::RescueFlagInArguments(argc, argv));
  return bitloom::ui::wx::RunApplication(argc, argv, [&app] { app.InitInstance(); });
}
#endif
