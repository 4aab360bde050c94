// The headless host: the world with no window, no audio device and no drawing, stepped at
// a fixed 1/60 s, with taps injected and links recorded instead of opened. Tests, replays,
// bots and benchmarks all stand on it.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/World.h"

namespace Corvala::Skerrit::App {

class HeadlessHost {
public:
    static constexpr float kFrameTime = 1.f / 60.f;
    using Options = WorldOptions;

    HeadlessHost() : HeadlessHost(Options{}) {}
    explicit HeadlessHost(Options options);
    HeadlessHost(const HeadlessHost&) = delete;

    World& world() { return world_; }
    Engine::Runtime& runtime() { return world_.runtime(); }
    Engine::Scene& scene() { return world_.scene(); }
    Engine::SettingsStore& store() { return world_.store(); }
    Engine::AudioMixer& audio() { return world_.mixer(); }
    Tweening::TweenManager& tweens() { return world_.tweens(); }

    void LoadGame() { world_.LoadGame(); }
    void Load(std::function<void(Engine::Scene&)> builder) { world_.Load(std::move(builder)); }
    void Step(int frames = 1);
    void StepSeconds(float seconds);  // whole frames, rounded up
    // A finger comes down at the next step and lifts at the one after (window pixels).
    void TapAt(Engine::Vec2 window);
    void TapLeft();
    void TapRight();
    void Quit() { world_.Quit(); }

    // Links the game asked to open, in order (nothing is opened headless).
    const std::vector<std::string>& links() const { return links_; }

private:
    World world_;
    std::vector<std::pair<int, Engine::Vec2>> liftNext_;
    std::vector<std::string> links_;
    int nextFinger_ = 0;
};

}  // namespace Corvala::Skerrit::App
