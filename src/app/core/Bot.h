// A steady player, for soaks, benchmarks and `--bot`. It sees the game only through its
// snapshot: a short hop when the next step holds a platform, a long one otherwise, at a
// rhythm that keeps ahead of the spike wall, now and then a daydream that lets the wall
// catch it. After a game over it continues while it can pay and restarts otherwise, by the
// screen's buttons when the host lists them, else by loading the scene again; a prompt in
// the way (the rate prompt) it puts off with "later".
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/port/GamePort.h"

namespace Corvala::Skerrit::App {

class World;

// A button of the screens, in screen pixels (origin top-left, y down); enabled when it is
// shown and takes a press now.
struct BotButton {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    bool enabled = true;
};

class Bot {
public:
    struct Move {
        enum class Kind { Wait, TapLeft, TapRight, TapAt, Reload } kind = Kind::Wait;
        Engine::Vec2 at;  // TapAt only
    };
    struct Stats {
        long long hops = 0, daydreams = 0, gameOvers = 0, continues = 0, restarts = 0;
        long long stuck = 0;  // reloads forced because the screen took no press
    };

    // What the bot looks at beyond a glance at the game, asked for only when it is about to act.
    class Eyes {
    public:
        virtual ~Eyes() = default;
        // An active platform within a quarter unit of (x, y).
        virtual bool PlatformAt(float x, float y) = 0;
        // The screens' buttons (none: the host has no screens, so a restart reloads the scene).
        virtual std::span<const BotButton> Buttons() = 0;
    };

    // The same seed plays the same rhythm.
    explicit Bot(std::uint64_t seed);

    // What to do before the next frame, given the game as it stands after the last one and
    // the screens' buttons (none: the host has no screens, so a restart reloads the scene).
    Move Decide(const GameSnapshot& game, std::span<const BotButton> buttons = {});
    // The same from a glance (GameGlance::Read: no platforms), looking further with `eyes`.
    Move Decide(const GameSnapshot& glance, Eyes& eyes);
    // The scene was loaded again (by the bot's Reload or by the game itself).
    void SceneLoaded();
    const Stats& stats() const { return stats_; }

private:
    enum class Phase { Opening, Playing, Daydream, Over };
    int Frames(int lo, int hi);  // uniform in [lo, hi]
    double Unit();               // uniform in [0, 1)
    Move AfterGameOver(const GameSnapshot& game, Eyes& eyes);

    std::uint64_t state_;
    Phase phase_ = Phase::Opening;
    int wait_ = 0;        // frames before the next look that may act
    int overFrames_ = 0;  // frames since the game over
    bool wasHopping_ = false;
    bool pressed_ = false;  // a button of this game over was pressed
    Stats stats_;
};

// Plays a world from its end-of-frame hook, so every host (headless, window, screenshot)
// runs the same bot: it looks after each frame and its finger comes down in the next one
// and lifts in the one after. After a game over it reads the buttons the world's canvases
// show. Restores the hooks it chained when destroyed.
class BotDriver {
public:
    BotDriver(World& world, std::uint64_t seed);
    ~BotDriver();
    BotDriver(const BotDriver&) = delete;
    BotDriver& operator=(const BotDriver&) = delete;

    const Bot& bot() const { return bot_; }
    long long scenesLoaded() const { return scenes_; }

private:
    void AfterFrame();

    World& world_;
    Bot bot_;
    GameGlance glance_;
    std::vector<BotButton> buttons_;
    std::function<void()> previousAfterFrame_, previousBeforeReload_;
    bool fingerDown_ = false;
    Engine::Vec2 fingerAt_;
    long long scenes_ = 1;
};

}  // namespace Corvala::Skerrit::App
