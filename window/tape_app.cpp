#include "window/tape_app.h"

#include "base/alloc_ledger.h"
#include "ui/services.h"
#include "window/tape_dlg.h"

namespace bitloom {

bool CTapeApp::InitInstance() {
  InstallLedgerReporter();
  CTapeDlg dlg(commandLine_);
  dlg.RunModal();
  return false;
}

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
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
