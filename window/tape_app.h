#pragma once
// The application object: keeps the command line and runs the main window
// modally; when the window closes, start-up returns and the program ends.

#include <string>

namespace bitloom {

class CTapeApp {
 public:
  explicit CTapeApp(std::string commandLine) : commandLine_(std::move(commandLine)) {}

  // Always false: the program ends when it returns.
  bool InitInstance();

  std::string& commandLine() { return commandLine_; }

 private:
  std::string commandLine_;
};

// The arguments after the program name as one line, the way the window's
// load flow reads it: an argument holding a blank is put in double quotes.
std::string CommandLineFromArguments(int argc, const char* const* argv);

// Shows the ledger's error box through the toolkit's message box.
void InstallLedgerReporter();

}  // namespace bitloom
