/*
 * Drives a world in fixed steps without a window: each tap queues its own lift for Step to
 * deliver, and links are noted instead of opened.
 */
#include "app/core/HeadlessHost.h"

#include <cmath>

namespace Corvala::Skerrit::App {

HeadlessHost::HeadlessHost(Options o) : world_(std::move(o)) {
    world_.runtime().openLink = [this](const std::string& url) {
        links_.push_back(url);
        return true;
    };
}

void HeadlessHost::Step(int frames) {
    for (int i = 0; i < frames && !world_.quitRequested(); ++i) {
        world_.Frame(kFrameTime);
        world_.mixer().Advance(kFrameTime);
        // Lifts follow the frame, so that it runs with the finger still down.
        for (auto& [id, pos] : liftNext_) world_.PointerUp(id, pos);
        liftNext_.clear();
    }
}

// The 1e-4 absorbs rounding: a quotient of 30.00001 gives 30 frames, not 31.
void HeadlessHost::StepSeconds(float seconds) { Step(int(std::ceil(seconds / kFrameTime - 1e-4f))); }

void HeadlessHost::TapAt(Engine::Vec2 p) {
    int id = nextFinger_++;
    world_.PointerDown(id, p);
    liftNext_.push_back({id, p});
}

void HeadlessHost::TapLeft() { TapAt(world_.HalfPoint(false)); }
void HeadlessHost::TapRight() { TapAt(world_.HalfPoint(true)); }

}  // namespace Corvala::Skerrit::App
