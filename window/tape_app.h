#pragma once
// The application object: keeps the command line and runs the main window
// modally; when the window closes, start-up returns and the program ends.

#include <string>

namespace bitloom {

class CTapeApp {
 public:
  explicit CTapeApp(std::string commandLine, bool rescue = false)
      : commandLine_(std::move(commandLine)), rescue_(rescue) {}

  // Always false: the program ends when it returns.
  bool InitInstance();

  std::string& commandLine() { return commandLine_; }

 private:
  std::string commandLine_;
  bool rescue_;
};

// The arguments after the program name as one line, the way the window's
// load flow reads it: an argument holding a blank is put in double quotes.
// A first argument "--rescue" is not part of it: it starts the window with
// the rescue decoder (RescueFlagInArguments).
std::string CommandLineFromArguments(int argc, const char* const* argv);
bool RescueFlagInArguments(int argc, const char* const* argv);

// Shows the ledger's error box through the toolkit's message box.
void InstallLedgerReporter();

}  // namespace bitloom
