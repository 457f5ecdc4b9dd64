#pragma once
// The application object: keeps the command line and runs the main window
// modally; when the window closes, start-up returns and the program ends.

#include <optional>
#include <string>

#include "decode/tape_file.h"

namespace bitloom {

class CTapeApp {
 public:
  explicit CTapeApp(std::string commandLine, bool rescue = false, std::optional<TapeSpeed> readSpeed = {})
      : commandLine_(std::move(commandLine)), rescue_(rescue), readSpeed_(readSpeed) {}

  // Always false: the program ends when it returns.
  bool InitInstance();

  std::string& commandLine() { return commandLine_; }

 private:
  std::string commandLine_;
  bool rescue_;
  std::optional<TapeSpeed> readSpeed_;
};

// The arguments after the program name as one line, the way the window's
// load flow reads it: an argument holding a blank is put in double quotes.
// The options before it are not part of it: "--rescue" starts the window with
// the rescue decoder (RescueFlagInArguments), "--speed L1" or "--speed L2"
// reads a .cas tape's low-speed files and BASIC text at that speed
// (SpeedInArguments).
std::string CommandLineFromArguments(int argc, const char* const* argv);
bool RescueFlagInArguments(int argc, const char* const* argv);
std::optional<TapeSpeed> SpeedInArguments(int argc, const char* const* argv);

// Shows the ledger's error box through the toolkit's message box.
void InstallLedgerReporter();

}  // namespace bitloom
