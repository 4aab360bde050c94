/*
 * Builds a store, a runtime and the systems around it, then advances them by hand at one fixed
 * frame time. Load installs a scene builder and builds from it; Step runs the runtime and then the
 * mixer for each frame. TapAt presses at once and queues the lift, which Step delivers after the
 * next frame.
 */
#include "app/core/HeadlessWorld.h"

#include <cmath>

namespace Corvala::Skerrit::App {

HeadlessWorld::HeadlessWorld() : HeadlessWorld(Options{}) {}

HeadlessWorld::HeadlessWorld(Options o) {
    if (!o.storage) o.storage = std::make_unique<Engine::MemoryStorage>();
    store_ = std::make_unique<Engine::SettingsStore>(std::move(o.storage));
    // Loaded and bound before the runtime is made, so whatever reads Prefs from then on finds the
    // saved values.
    store_->Load();
    Engine::Prefs::Bind(store_.get());
    Engine::RuntimeConfig cfg;
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    cfg.seed = o.seed;
    runtime_ = std::make_unique<Engine::Runtime>(cfg);
    runtime_->SetStore(store_.get());
    runtime_->SetAudio(&audio_);
    tweens_ = std::make_unique<Tweening::TweenFrameSystem>();
    runtime_->SetFrameSystem(tweens_.get());
    runtime_->SetUiSystem(&ui_);
    physics_.Attach(*runtime_);
    // Headless runs never open anything.
    runtime_->openUrl = [](const std::string&) {};
}

HeadlessWorld::~HeadlessWorld() {
    // The runtime holds plain pointers to the tweens and the store, so it goes first.
    runtime_.reset();
    tweens_.reset();
    // Another world may have bound its own store since; that binding is left alone.
    if (&Engine::Prefs::Bound() == store_.get()) Engine::Prefs::Bind(nullptr);
}

void HeadlessWorld::Load(std::function<void(Engine::Scene&)> builder) {
    runtime_->SetSceneBuilder(std::move(builder));
    runtime_->BuildScene();
}

void HeadlessWorld::Step(int frames) {
    for (int i = 0; i < frames && !runtime_->quitRequested(); ++i) {
        runtime_->Step(kFrameTime);
        audio_.Advance(kFrameTime);
        // Lifted after the frame, so the game sees the finger down for one whole step.
        for (auto& [id, pos] : liftNext_) runtime_->input().PointerUp(id, pos);
        liftNext_.clear();
    }
}

// The small subtraction absorbs float rounding: a quotient a hair above 30 stays 30 frames, while
// 0.51 s (30.6) becomes 31.
void HeadlessWorld::StepSeconds(float seconds) { Step(int(std::ceil(seconds / kFrameTime - 1e-4f))); }

void HeadlessWorld::TapAt(Engine::Vec2 p) {
    int id = nextFinger_++;
    runtime_->input().PointerDown(id, p);
    liftNext_.push_back({id, p});
}

void HeadlessWorld::TapLeft() { TapAt({runtime_->screenWidth() * 0.25f, runtime_->screenHeight() * 0.5f}); }
void HeadlessWorld::TapRight() { TapAt({runtime_->screenWidth() * 0.75f, runtime_->screenHeight() * 0.5f}); }

void HeadlessWorld::Quit() { runtime_->Quit(); }

}  // namespace Corvala::Skerrit::App
