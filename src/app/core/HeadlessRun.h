// The headless mode of the command line: one deterministic run, optionally traced.
#pragma once
#include "app/core/Cli.h"

namespace Corvala::Skerrit::App {

// Returns the process exit code.
int RunHeadless(const CliOptions& options);

// Builds the game into a runtime: the tap rule for one tap of a script.
struct TapPoint {
    float x, y;
};
TapPoint ResolveTap(const ScriptedTap& tap, int width, int height);

}  // namespace Corvala::Skerrit::App
