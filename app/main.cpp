// bitloom [FILE.wav]: the window program. The one place that chooses the
// backend: real windows on wxWidgets.

#include "ui/wx/wx_backend.h"
#include "window/tape_app.h"

int main(int argc, char** argv) {
  bitloom::CTapeApp app(bitloom::CommandLineFromArguments(argc, argv));
  return bitloom::ui::wx::RunApplication(argc, argv, [&app] { app.InitInstance(); });
}
