// The game in the desktop window or rendered to a screenshot.
#pragma once
#include "app/core/Cli.h"

namespace Corvala::Skerrit::App {

// Play mode (a window; without a display it says so and runs the headless demo) or
// screenshot mode. Returns the process exit code.
int RunGameApp(const CliOptions& options);

}  // namespace Corvala::Skerrit::App
