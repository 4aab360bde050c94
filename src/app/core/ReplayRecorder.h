#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "app/core/ReplayFormat.h"

namespace Corvala::Skerrit::App {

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
}  // namespace Corvala::Skerrit::App
