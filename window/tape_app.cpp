/*
 * Starts the main window for one run and turns the argument vector into the single line it reads.
 * The ledger's reporter goes in before the window exists, so it is in place for the window's whole
 * life.
 */
#include "window/tape_app.h"

#include <string_view>

#include "base/alloc_ledger.h"
#include "ui/services.h"
#include "window/tape_dlg.h"

namespace bitloom {
namespace {
constexpr std::string_view kRescueArgument = "--rescue";
}  // namespace

bool CTapeApp::InitInstance() {
  InstallLedgerReporter();
  CTapeDlg dlg(commandLine_);
  dlg.SetRescueDecoding(rescue_);
  dlg.RunModal();
  return false;
}

bool RescueFlagInArguments(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == kRescueArgument;
}

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  // Skips the program name, and the flag when it comes first: --rescue followed by my tape.wav
  // yields "my tape.wav", quotes included.
  for (int i = RescueFlagInArguments(argc, argv) ? 2 : 1; i < argc; ++i) {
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
