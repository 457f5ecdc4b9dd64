/*
 * Splits the program's arguments into leading options and a command line, then runs the main
 * window with both. The three functions that read argv each scan it afresh through
 * ReadStartOptions, so they agree on where the options end.
 */
#include "window/tape_app.h"

#include <string_view>

#include "base/alloc_ledger.h"
#include "ui/services.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {
constexpr std::string_view kRescueArgument = "--rescue";
constexpr std::string_view kSpeedArgument = "--speed";

struct StartOptions {
  bool rescue = false;
  std::optional<TapeSpeed> speed;
  int firstPath = 1;  // the index of the first argument that is no option
};

// Only the exact options count; anything else starts the command line, as
// before there were options.
StartOptions ReadStartOptions(int argc, const char* const* argv) {
  StartOptions o;
  // i is firstPath itself, so breaking out leaves it at the first argument not taken. For --speed
  // L2 --rescue a.cas it goes 1, 3, 4 and the line is a.cas; a second --rescue would count as the
  // start of the line.
  for (int& i = o.firstPath; i < argc;) {
    const std::string_view arg = argv[i];
    if (arg == kRescueArgument && !o.rescue) {
      o.rescue = true;
      ++i;
    } else if (arg == kSpeedArgument && !o.speed && i + 1 < argc &&
               (std::string_view(argv[i + 1]) == "L1" || std::string_view(argv[i + 1]) == "L2")) {
      o.speed = std::string_view(argv[i + 1]) == "L1" ? TapeSpeed::L1 : TapeSpeed::L2;
      i += 2;
    } else {
      break;
    }
  }
  return o;
}

}  // namespace

bool CTapeApp::InitInstance() {
  InstallLedgerReporter();
  CTapeDlg dlg(commandLine_);
  // Both are set before RunModal, because the window opens the command line's file while it runs.
  dlg.SetRescueDecoding(rescue_);
  dlg.SetReadSpeed(readSpeed_);
  dlg.RunModal();
  return false;
}

bool RescueFlagInArguments(int argc, const char* const* argv) { return ReadStartOptions(argc, argv).rescue; }

std::optional<TapeSpeed> SpeedInArguments(int argc, const char* const* argv) {
  return ReadStartOptions(argc, argv).speed;
}

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = ReadStartOptions(argc, argv).firstPath; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!line.empty()) line += ' ';
    if (arg.find(' ') != std::string::npos) {
      line += '"' + arg + '"';
    } else {
      line += arg;
    }
  }
  return line;
}

void InstallLedgerReporter() {
  Ledger().SetReporter([] { ui::ShowMessage(AllocLedger::ErrorMessage()); });
}

}  // namespace bitloom
