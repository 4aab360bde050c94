// The headless mode of the command line: one deterministic run, optionally traced.
#pragma once
#include "app/core/Cli.h"

namespace Corvala::Skerrit::App {

// What a run came to, for a host that says so in its own words.
struct HeadlessResult {
    long long frames = 0;
    bool replay = false;  // the frames were a replay's
    int points = 0;       // of the run on screen at the end
    bool gameOver = false;
};

// Returns the process exit code. Without `result` it prints a line of its own at the end.
int RunHeadless(const CliOptions& options, HeadlessResult* result = nullptr);

// What the window does without a display: a short run tapped on its own (or, with --replay,
// that replay) played headless, saying on stdout what it reached. The game's info lines go
// to the trace, if any, not to stderr.
int RunHeadlessInstead(const CliOptions& options);

class World;

// Where one tap of a script presses, in window pixels: a side is the middle of that half of
// the game's column.
struct TapPoint {
    float x, y;
};
TapPoint ResolveTap(const ScriptedTap& tap, const World& world);

}  // namespace Corvala::Skerrit::App
