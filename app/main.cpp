// bitloom [--rescue] [--speed L1|L2] [FILE]: the window program. The one place that
// chooses the backends: Win32 and the wave API on Windows, wxWidgets and
// PortAudio elsewhere.

#include "window/tape_app.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "audio/win32/wave_backend.h"
#include "base/native_path.h"
#include "base/wildcard_args.h"
#include "ui/win32/win32_backend.h"

// Windows passes the arguments as UTF-16; the program's paths are UTF-8.
int wmain(int argc, wchar_t** wargv) {
  // The shell leaves wildcards to the program: a pattern opens its first match.
  const std::vector<std::string> args = bitloom::ExpandWildcardArguments(bitloom::Utf8Arguments(argc, wargv));
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  bitloom::audio::Install(bitloom::audio::MakeWaveSystem);
  const int count = static_cast<int>(argv.size());
  bitloom::CTapeApp app(bitloom::CommandLineFromArguments(count, argv.data()),
                        bitloom::RescueFlagInArguments(count, argv.data()),
                        bitloom::SpeedInArguments(count, argv.data()));
  return bitloom::ui::win32::RunApplication([&app] { app.InitInstance(); });
}
#else
#include "audio/portaudio/portaudio_backend.h"
#include "ui/wx/wx_backend.h"

int main(int argc, char** argv) {
  bitloom::audio::Install(bitloom::audio::MakePortAudioSystem);
  bitloom::CTapeApp app(bitloom::CommandLineFromArguments(argc, argv),
                        bitloom::RescueFlagInArguments(argc, argv), bitloom::SpeedInArguments(argc, argv));
  return bitloom::ui::wx::RunApplication(argc, argv, [&app] { app.InitInstance(); });
}
#endif
