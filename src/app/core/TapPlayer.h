// Scripted taps on a world that some other host steps (the screenshot): each finger comes
// down in its frame and lifts in the next, exactly as the headless runner puts them.
#pragma once
#include <functional>
#include <vector>

#include "app/core/Cli.h"
#include "app/core/World.h"

namespace Corvala::Skerrit::App {

class TapPlayer {
public:
    // Chains the world's end-of-frame hook; the taps of the coming frame are put down at once.
    TapPlayer(World& world, std::vector<ScriptedTap> taps);
    ~TapPlayer();
    TapPlayer(const TapPlayer&) = delete;
    TapPlayer& operator=(const TapPlayer&) = delete;

private:
    void AfterFrame();
    void PutDown(long long frame);

    World& world_;
    std::vector<ScriptedTap> taps_;  // by frame
    size_t next_ = 0;
    struct Finger {
        int id;
        Engine::Vec2 at;
    };
    std::vector<Finger> down_;
    int nextFinger_ = 0;
    std::function<void()> previousAfterFrame_;
};

}  // namespace Corvala::Skerrit::App
