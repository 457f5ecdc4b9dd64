#pragma once
// The wxWidgets backend. This header stays free of wx headers so that the
// window program's main can choose the backend without seeing the toolkit.

#include <functional>

namespace bitloom::ui::wx {

// Starts wxWidgets, installs the wx backend and runs body as the
// application's start-up; returns the exit status once body has returned.
int RunApplication(int argc, char** argv, std::function<void()> body);

}  // namespace bitloom::ui::wx
