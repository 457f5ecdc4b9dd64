#pragma once
// The Win32 backend. This header stays free of windows.h so that the window
// program's main can choose the backend without seeing the platform.

#include <functional>

namespace bitloom::ui::win32 {

// Registers the common controls, installs the Win32 backend and runs body as
// the application's start-up; returns the exit status once body has returned.
int RunApplication(std::function<void()> body);

// Registers the common controls and installs the Win32 backend (for tests).
void InstallBackend();

}  // namespace bitloom::ui::win32
