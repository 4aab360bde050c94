// The headless mode of the command line: one deterministic run, optionally traced.
#pragma once
#include "app/core/Cli.h"

namespace Corvala::Skerrit::App {

// Returns the process exit code.
int RunHeadless(const CliOptions& options);

class World;

// Where one tap of a script presses, in window pixels: a side is the middle of that half of
// the game's column.
struct TapPoint {
    float x, y;
};
TapPoint ResolveTap(const ScriptedTap& tap, const World& world);

}  // namespace Corvala::Skerrit::App
