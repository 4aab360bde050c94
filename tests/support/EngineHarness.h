// The engine alone, stepped at a fixed 1/60 s: a runtime with pointer dispatch, a recording
// mixer and a store in memory. Engine tests stand on it without linking the game.
#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StorageBackend.h"
#include "engine/ui/PointerDispatch.h"

namespace Corvala::Testing {

// Wraps one runtime whose services are installed in the constructor, so a test loads a scene
// through a builder, then drives time itself by stepping. Each step advances the runtime and then
// the mixer by the same frame time, and afterwards lifts the fingers that taps put down. Opened
// links are kept in a list for tests to read.
class EngineHarness {
public:
    static constexpr float kFrameTime = 1.f / 60.f;

    struct Options {
        uint64_t seed = 1;
        int width = 1080;
        int height = 1920;
    };

    EngineHarness() : EngineHarness(Options{}) {}
    explicit EngineHarness(Options o) {
        Engine::RuntimeConfig cfg;
        cfg.screenWidth = o.width;
        cfg.screenHeight = o.height;
        cfg.seed = o.seed;
        runtime_ = std::make_unique<Engine::Runtime>(cfg);
        runtime_->Install<Engine::SettingsStore>(std::make_unique<Engine::MemoryStorage>(), "engine-test").Load();
        audio_ = &runtime_->Install<Engine::AudioMixer>();
        Engine::PhysicsWorld::InstallIn(*runtime_);
        pointers_ = &Engine::PointerDispatch::InstallIn(*runtime_);
        // Keeps the URL and reports success, so a test can check which links were asked for, in
        // order.
        runtime_->openLink = [this](const std::string& url) {
            links_.push_back(url);
            return true;
        };
    }
    // The link callback holds this object's address, so a copy must not exist; deleting it rules
    // out implicit moves too.
    EngineHarness(const EngineHarness&) = delete;

    Engine::Runtime& runtime() { return *runtime_; }
    Engine::Scene& scene() { return runtime_->scene(); }
    Engine::AudioMixer& audio() { return *audio_; }
    Engine::PointerDispatch& pointers() { return *pointers_; }
    const std::vector<std::string>& links() const { return links_; }

    void Load(std::function<void(Engine::Scene&)> builder) {
        runtime_->SetSceneBuilder(std::move(builder));
        runtime_->BuildScene();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames && !runtime_->quitRequested(); ++i) {
            runtime_->Step(kFrameTime);
            audio_->Advance(kFrameTime);
            // Lifting after the step lets that step run with the finger still down; the next one
            // gets the release.
            for (auto& [id, pos] : liftNext_) runtime_->input().PointerUp(id, pos);
            liftNext_.clear();
        }
    }
    // Rounds up to whole frames: 0.51 s is 30.6 frames, so 31 run. The small subtraction keeps
    // float error from turning 30.00001 into 31.
    void StepSeconds(float seconds) { Step(int(std::ceil(seconds / kFrameTime - 1e-4f))); }
    void Quit() { runtime_->Quit(); }
    // A finger comes down at the next step and lifts at the one after.
    void TapAt(Engine::Vec2 p) {
        // A fresh id per tap keeps several taps queued before one step apart as separate fingers.
        int id = nextFinger_++;
        runtime_->input().PointerDown(id, p);
        liftNext_.push_back({id, p});
    }

private:
    std::unique_ptr<Engine::Runtime> runtime_;
    Engine::AudioMixer* audio_ = nullptr;
    Engine::PointerDispatch* pointers_ = nullptr;
    std::vector<std::string> links_;
    std::vector<std::pair<int, Engine::Vec2>> liftNext_;
    int nextFinger_ = 0;
};

}  // namespace Corvala::Testing
