// Replays: everything a World was given, scene by scene, so that any run plays again exactly
// (the format is in docs/REPLAY.md). The recorder listens at the World's one door for input;
// the player feeds a fresh World the same frames and checks, at the end of every scene, that
// the run came out as recorded.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ads/AdFill.h"
#include "engine/core/Input.h"

namespace Corvala::Skerrit::App {

class World;
struct WorldOptions;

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

// A replay file deflated (zlib's format), as the window keeps them; ParseReplay reads both.
// Empty where the build has no zlib (the page deflates in its script).
std::vector<uint8_t> DeflateReplay(const std::vector<uint8_t>& file);
// Reads a replay file's bytes, plain or deflated, of at most kMaxReplayBytes either way; on
// failure returns nothing and sets error to one line.
std::optional<Replay> ParseReplay(const std::vector<uint8_t>& bytes, std::string& error);
// Reads a replay file (a regular file of at most kMaxReplayBytes).
std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error);
// The file's opening bytes, before the first scene.
std::vector<uint8_t> ReplayFileHeader();

// The state a check compares, taken now.
ReplayCheck CheckWorld(World& world);

// Records a world: attach it before the game is loaded; every scene from the next load on is
// recorded. Each scene's block (start, frames, end) goes to sceneEnded as it ends; a replay
// file is the header followed by such blocks.
class ReplayRecorder {
public:
    explicit ReplayRecorder(World& world);
    ~ReplayRecorder();  // ends the scene in progress
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    std::function<void(const std::vector<uint8_t>& block)> sceneEnded;
    // After each frame recorded while its scene goes on, between frames (SceneSoFar is right).
    std::function<void()> frameRecorded;

    // A whole replay file of the scene so far, with what was given since its last frame (for
    // a best run kept while its scene goes on, or a page going away). Empty outside a scene.
    std::vector<uint8_t> SceneSoFar();
    bool recording() const { return inScene_; }
    int scenesEnded() const { return scenesEnded_; }

    // From the World.
    void SceneStarted(World& world);
    void BeforeFrame(World& world);
    void AfterFrame(World& world, float dt);
    void Quitted(World& world);
    void Pointer(ReplayEvent::Kind kind, int id, Engine::Vec2 at);
    void Resized(int width, int height);
    void Filled(Engine::Ads::Fill fill);
    void Simple(ReplayEvent::Kind kind);

private:
    void EndScene(World& world);
    void FlushRun();
    void WriteEnd(std::vector<uint8_t>& out, World& world) const;

    World& world_;
    std::vector<uint8_t> scene_;      // the block of the scene in progress
    std::vector<uint8_t> pending_;    // events given since the last frame began, encoded
    std::vector<uint8_t> thisFrame_;  // the events of the frame being stepped
    uint32_t pendingCount_ = 0, thisFrameCount_ = 0;
    uint32_t lastDtBits_ = 0;
    Engine::Vec2 lastAt_{0, 0};  // of the last pointer event given
    bool haveDt_ = false;
    uint32_t run_ = 0;  // frames of lastDt with no events, not yet written
    bool inScene_ = false, ending_ = false, quit_ = false;
    int scenesEnded_ = 0;
};

// --record FILE: the header, then every scene a recorder ends, appended and flushed as it
// ends, so that a run cut short keeps its finished scenes.
class ReplayFileWriter {
public:
    ~ReplayFileWriter();
    // Creates (or empties) the file and writes the header; false with one line in error.
    bool Open(const std::string& path, std::string& error);
    // The command line's form: nothing to do without a path; a file that cannot be made is
    // said in one line on standard error.
    bool OpenIfNamed(const std::string& path);
    void Attach(ReplayRecorder& recorder);
    // A recorder of the world whose scenes go to this file; none when no file is open.
    std::unique_ptr<ReplayRecorder> RecorderFor(World& world);
    // False with one line in error when any write failed.
    bool Close(std::string& error);

private:
    void Write(const std::vector<uint8_t>& bytes);
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
    int errno_ = 0;
};

// Plays a replay into a world. Make the world from OptionsFor, then Begin, then Step until
// Done; a check that fails stops the play with one line in error.
class ReplayPlayer {
public:
    ReplayPlayer(World& world, const Replay& replay);

    // The world a replay starts in: its seed, screen, ads, and saves in memory.
    static WorldOptions OptionsFor(const Replay& replay);
    // Puts the world in the first scene's start and loads the game.
    void Begin();
    bool Done() const { return done_; }
    // The time step of the next frame.
    float NextDt() const;
    // The real time a playback waits before the next frame: its step as far as the world
    // takes it (the runtime caps a stall), so a recorded step of any length is reached.
    float NextWait() const;
    // Gives the next frame's events and steps it; false (error set) when the run came out
    // differently from the recording. The host moves the mixer on.
    bool Step(std::string& error);
    long long framesPlayed() const { return played_; }
    // Playing at the recording's own pace, as the window and the page do: adds realSeconds to
    // the time owed and steps the frames it reaches (each waits NextWait, so a long recorded
    // step is played, not skipped), at most `most`; `stepped(dt)` follows each (the host
    // moves the mixer). Owed more than `mostBehind` after that (a host that stalled), it lets
    // the rest go rather than race. False, with error set, as Step.
    bool PlayFor(double realSeconds, int most, double mostBehind, std::string& error,
                 const std::function<void(float dt)>& stepped = {});

private:
    void Apply(const ReplayEvent& e);
    bool EndOfScene(std::string& error);

    World& world_;
    const Replay& replay_;
    size_t scene_ = 0, frame_ = 0;
    uint32_t repeatDone_ = 0;
    long long played_ = 0;
    double owed_ = 0;  // real time not yet stepped
    bool done_ = false;
};

}  // namespace Corvala::Skerrit::App
