// A replay file's content and its bytes (docs/REPLAY.md): what a recording holds, read back.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ads/AdFill.h"
#include "engine/core/Input.h"

namespace Corvala::Skerrit::App {

class World;

inline constexpr int kReplayFormat = 1;
// What real play can make, and what a reader takes: beyond any of these a file is refused
// before it costs time or memory (docs/REPLAY.md lists them).
// Larger files, or files that unpack to more, are not replays of ours.
inline constexpr std::size_t kMaxReplayBytes = 64u << 20;
// More frames than two days of play at 60 a second is a damaged count, not a run.
inline constexpr long long kMaxReplayFrames = 10'000'000;
// Events given before one frame (or after a scene's last): a host stalled for seconds with
// fingers dragging gives a few hundred.
inline constexpr uint32_t kMaxFrameEvents = 4096;
// Events in a whole file: hours of dragging fingers.
inline constexpr long long kMaxReplayEvents = 1'000'000;
// Saved entries a scene starts with (the game keeps a few dozen), and in the whole file.
inline constexpr uint64_t kMaxSceneStoreEntries = 1024;
inline constexpr long long kMaxReplayStoreEntries = 1'000'000;
// A scene's clocks start at most this far in (seconds: decades of play).
inline constexpr double kMaxReplayClock = 1e9;

struct ReplayEvent {
    enum Kind : uint8_t { Down, Move, Up, FocusLost, FocusGained, AdFill, Resize, HoldWall, FreeWall, Reload, Quit };
    Kind kind = Down;
    int id = 0;                                        // Down, Move, Up
    float x = 0, y = 0;                                // Down, Move, Up: screen pixels
    int width = 0, height = 0;                         // Resize
    Engine::Ads::Fill fill = Engine::Ads::Fill::None;  // AdFill
};

// What a scene started from: the world made from it, with the game loaded, is where the
// recording's scene began.
struct ReplaySceneStart {
    std::string gameVersion;
    uint64_t seed = 1;
    uint64_t randomState = 0, randomIncrement = 0;
    long long frame = 0;  // frames stepped before the scene
    double gameTime = 0, realTime = 0;
    float gameDelta = 0, realDelta = 0;  // of the frame before
    float timeScale = 1;
    int width = 0, height = 0;
    Engine::Ads::Fill fill = Engine::Ads::Fill::None;
    bool holdWall = false;
    bool storeOpens = true;  // the rate prompt has a store page to open
    std::vector<std::pair<std::string, std::variant<int, std::string>>> store;
    std::vector<Engine::PointerEvent> queued;  // pointer events waiting for the first frame
    std::vector<Engine::Touch> touches;        // fingers held across the load
};

// The run's state at a scene's end, to see that a replay came out the same.
struct ReplayCheck {
    long long frame = 0;
    uint64_t randomState = 0, randomIncrement = 0;
    uint64_t storeHash = 0;
    bool operator==(const ReplayCheck&) const = default;
};

struct ReplayFrame {
    float dt = 0;
    uint32_t repeat = 1;  // this many frames of dt in a row, the events before the first
    uint32_t firstEvent = 0, eventCount = 0;
};

struct ReplayScene {
    ReplaySceneStart start;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayEvent> events;                // of every frame, then the trailing ones
    uint32_t trailingFirst = 0, trailingCount = 0;  // given after the last frame
    ReplayCheck end;
    long long frameCount() const;
};

struct Replay {
    int format = kReplayFormat;
    std::vector<ReplayScene> scenes;
    long long frameCount() const;
};

// Reads a replay file's bytes, plain or deflated, of at most kMaxReplayBytes either way; on
// failure returns nothing and sets error to one line.
std::optional<Replay> ParseReplay(const std::vector<uint8_t>& bytes, std::string& error);
// Reads a replay file (a regular file of at most kMaxReplayBytes).
std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error);
// The file's opening bytes, before the first scene.
std::vector<uint8_t> ReplayFileHeader();

// The state a check compares, taken now.
ReplayCheck CheckWorld(World& world);

}  // namespace Corvala::Skerrit::App
