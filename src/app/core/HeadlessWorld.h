// A whole game world with no window, no audio device and no drawing: the runtime, tweens,
// a settings store and a recording mixer, stepped at a fixed 1/60 s. Tests, replays, bots
// and benchmarks all stand on it.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/PointerDispatch.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit::App {

class HeadlessWorld {
public:
    static constexpr float kFrameTime = 1.f / 60.f;

    struct Options {
        uint64_t seed = 1;
        int width = 1080;
        int height = 1920;
        std::unique_ptr<Engine::IStorageBackend> storage;  // in memory when empty
    };

    HeadlessWorld();
    explicit HeadlessWorld(Options options);
    ~HeadlessWorld();
    HeadlessWorld(const HeadlessWorld&) = delete;

    Engine::Runtime& runtime() { return *runtime_; }
    Engine::Scene& scene() { return runtime_->scene(); }
    Engine::SettingsStore& store() { return *store_; }
    Engine::AudioMixer& audio() { return audio_; }
    Tweening::TweenManager& tweens() { return tweens_->manager(); }

    // Builds the scene (again on every reload) and wakes it; nothing has started yet.
    void Load(std::function<void(Engine::Scene&)> builder);
    void Step(int frames = 1);
    void StepSeconds(float seconds);  // whole frames, rounded up
    // A finger comes down at the next step and lifts at the one after.
    void TapAt(Engine::Vec2 screen);
    void TapLeft();
    void TapRight();
    // The application quits: every quit step runs (the store is flushed by the game).
    void Quit();

private:
    std::unique_ptr<Engine::SettingsStore> store_;
    Engine::AudioMixer audio_;
    Engine::PhysicsWorld physics_;
    Engine::PointerDispatch ui_;  // taps reach buttons as they do in the window
    std::unique_ptr<Engine::Runtime> runtime_;
    std::unique_ptr<Tweening::TweenFrameSystem> tweens_;
    std::vector<std::pair<int, Engine::Vec2>> liftNext_;
    int nextFinger_ = 0;
};

}  // namespace Corvala::Skerrit::App
