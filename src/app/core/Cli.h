// The command line: modes and flags of the skerrit executable.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdFill.h"

namespace Corvala::Skerrit::App {

struct ScriptedTap {
    long long frame = 0;
    enum class Where { Left, Right, Point } where = Where::Left;
    float x = 0, y = 0;
};

struct CliOptions {
    enum class Mode { Play, Headless, Screenshot, Help, Version } mode = Mode::Play;
    unsigned long long seed = 1;
    bool seedGiven = false;
    long long frames = -1;  // -1: the mode's default
    int width = 0, height = 0;
    std::string storeDir;  // empty: the mode's default
    std::vector<ScriptedTap> taps;
    std::string tracePath;   // "-" is standard output
    std::string recordPath;  // every scene's replay, appended as each ends
    std::string replayPath;  // play this replay instead of taking input
    std::string screenshotPath;
    std::string fontPath;
    bool bot = false;  // the bot plays (any mode that runs the game)
    unsigned long long botSeed = 1;
    // House ads. The window and screenshots fill unless told otherwise; headless runs and
    // the bot serve none, so that tap scripts and traces made before ads replay as they did.
    Engine::Ads::Fill ads = Engine::Ads::Fill::Fill;
};

// Frames a run steps when --frames is not given.
inline constexpr long long kHeadlessDefaultFrames = 600;
inline constexpr long long kScreenshotDefaultFrames = 90;
// Larger tap scripts are not ours: refused rather than read without end.
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;
// A side longer than this would need gigabytes to draw.
inline constexpr int kMaxScreenSide = 8192;

// Parses argv; on error returns nothing and sets error to one clear line.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
// Reads a tap script: lines "F left", "F right" or "F X Y"; '#' starts a comment. Only a
// regular file of at most kMaxScriptBytes is read.
bool ReadTapScript(const std::string& path, std::vector<ScriptedTap>& out, std::string& error);
// "F:left", "F:right" or "F:X,Y": F from 1, X and Y finite.
bool ParseTap(const std::string& text, ScriptedTap& out);
std::string HelpText();
// Why an output (--trace, --screenshot, --record) would write over the player's files, or
// empty: inside the --store folder or the default saves' folder (with its replays), or onto
// the replay being played. Files are compared, not their names: links and other spellings
// are found.
std::string RefusedOutput(const CliOptions& options, const std::string& defaultSaves);
// The window's seed: the one given, else a new one from the system's entropy at every launch,
// so that no two launches open on the same staircase. Other modes keep theirs (1 by default).
unsigned long long WindowSeed(const CliOptions& o);

}  // namespace Corvala::Skerrit::App
