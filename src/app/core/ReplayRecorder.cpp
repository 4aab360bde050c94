#include "app/core/ReplayRecorder.h"

#include <map>
#include <utility>

#include "app/core/ReplayBytes.h"
#include "app/core/Version.h"
#include "app/core/World.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"

namespace Corvala::Skerrit::App {

using namespace ReplayBytes;

ReplayRecorder::ReplayRecorder(World& world) : world_(world) {
    // Room for a long scene up front: recording allocates nothing while a scene is played.
    scene_.reserve(256 << 10);
    pending_.reserve(4096);
    thisFrame_.reserve(4096);
    world_.SetRecorder(this);
}

ReplayRecorder::~ReplayRecorder() {
    if (inScene_) EndScene(world_);
    if (world_.recorder() == this) world_.SetRecorder(nullptr);
}

void ReplayRecorder::SceneStarted(World& world) {
    if (inScene_) EndScene(world);
    // What was given before the load is in the start below: the screen, the fill, the wall,
    // the pointer events waiting.
    pending_.clear();
    pendingCount_ = 0;
    thisFrame_.clear();
    thisFrameCount_ = 0;
    Engine::Runtime& rt = world.runtime();
    const Engine::TimeState& t = rt.time();
    std::vector<uint8_t>& o = scene_;
    o.clear();
    o.push_back(kSceneTag);
    PutString(o, Version());
    PutVar(o, rt.config().seed);
    PutU64(o, rt.random().state());
    PutU64(o, rt.random().increment());
    PutVar(o, uint64_t(t.frameCount));
    PutDouble(o, t.gameTime);
    PutDouble(o, t.realTime);
    PutFloat(o, t.gameDelta);
    PutFloat(o, t.realDelta);
    PutFloat(o, t.timeScale);
    PutVar(o, uint64_t(world.windowWidth()));  // the column follows from it
    PutVar(o, uint64_t(world.windowHeight()));
    o.push_back(uint8_t(world.adFill()));
    o.push_back(uint8_t((world.holdWall() ? 1 : 0) | (world.storeOpens() ? 0 : 2)));
    const auto& entries = world.store().Entries();
    PutVar(o, entries.size());
    for (const auto& [key, value] : entries) {
        PutString(o, key);
        if (const int* i = std::get_if<int>(&value)) {
            o.push_back(0);
            PutVar(o, ZigZag(*i));
        } else {
            o.push_back(1);
            PutString(o, std::get<std::string>(value));
        }
    }
    const auto& queued = rt.input().queued();
    PutVar(o, queued.size());
    for (const Engine::PointerEvent& e : queued) PutPointer(o, uint8_t(e.kind), e.id, e.pos);
    const auto& touches = rt.input().touches();
    PutVar(o, touches.size());
    for (const Engine::Touch& touch : touches) {
        PutVar(o, ZigZag(touch.id));
        PutFloat(o, touch.position.x);
        PutFloat(o, touch.position.y);
        o.push_back(uint8_t(touch.phase));
    }
    lastDtBits_ = kFirstDtBits;
    lastAt_ = {0, 0};
    run_ = 0;
    inScene_ = true;
    ending_ = false;
}

void ReplayRecorder::BeforeFrame(World& world) {
    if (ending_ && inScene_) {
        EndScene(world);  // the load comes first in this frame: what came since belongs to the old scene
        return;
    }
    std::swap(pending_, thisFrame_);
    thisFrameCount_ = pendingCount_;
    pending_.clear();
    pendingCount_ = 0;
}

void ReplayRecorder::AfterFrame(World& world, float dt) {
    if (!inScene_) return;
    const uint32_t bits = BitCast<uint32_t>(dt);
    if (thisFrameCount_ == 0 && bits == lastDtBits_) {
        ++run_;  // the common frame costs no byte
    } else {
        FlushRun();
        const bool micros = IsMicros(bits);
        const int64_t usChange = MicrosOf(bits) - MicrosOf(lastDtBits_);
        if (thisFrameCount_ == 0 && micros && usChange >= -kSmallStepBias && usChange < kSmallStepBias) {
            scene_.push_back(uint8_t(usChange + kSmallStepBias));  // a steady display's frame: a byte
        } else if (thisFrameCount_ == 0 && micros && usChange >= -kMediumStepBias && usChange < kMediumStepBias) {
            const int v = int(usChange) + kMediumStepBias;  // a jittery display's frame: two
            scene_.push_back(uint8_t(kMediumStepTag | v >> 8));
            scene_.push_back(uint8_t(v));
        } else {
            uint8_t tag = uint8_t(kFrameTag | (thisFrameCount_ < kFrameCountMask ? thisFrameCount_ : kFrameCountMask));
            if (bits != lastDtBits_) tag |= kFrameDtChanged | (micros ? kFrameMicros : 0);
            scene_.push_back(tag);
            if (bits != lastDtBits_) PutVar(scene_, ZigZag(micros ? usChange : int64_t(bits) - int64_t(lastDtBits_)));
            if (thisFrameCount_ >= kFrameCountMask) PutVar(scene_, thisFrameCount_);
            scene_.insert(scene_.end(), thisFrame_.begin(), thisFrame_.end());
        }
        lastDtBits_ = bits;
    }
    thisFrame_.clear();
    thisFrameCount_ = 0;
    if (world.quitRequested())
        EndScene(world);
    else if (world.runtime().reloadPending())
        ending_ = true;
    if (inScene_ && frameRecorded) frameRecorded();
}

void ReplayRecorder::Quitted(World& world) {
    if (inScene_) EndScene(world);
}

void ReplayRecorder::FlushRun() {
    if (!run_) return;
    scene_.push_back(kRunTag);
    PutVar(scene_, run_);
    run_ = 0;
}

void ReplayRecorder::EndScene(World& world) {
    FlushRun();
    if (pendingCount_) {
        scene_.push_back(kTrailingTag);
        PutVar(scene_, pendingCount_);
        scene_.insert(scene_.end(), pending_.begin(), pending_.end());
    }
    PutCheck(scene_, CheckWorld(world));
    pending_.clear();
    pendingCount_ = 0;
    thisFrame_.clear();
    thisFrameCount_ = 0;
    inScene_ = false;
    ending_ = false;
    ++scenesEnded_;
    if (sceneEnded) sceneEnded(scene_);
}

std::vector<uint8_t> ReplayRecorder::SceneSoFar() {
    if (!inScene_) return {};
    std::vector<uint8_t> out = ReplayFileHeader();
    out.insert(out.end(), scene_.begin(), scene_.end());
    if (run_) {
        out.push_back(kRunTag);
        PutVar(out, run_);
    }
    if (pendingCount_) {  // already applied to the world the check is taken of
        out.push_back(kTrailingTag);
        PutVar(out, pendingCount_);
        out.insert(out.end(), pending_.begin(), pending_.end());
    }
    PutCheck(out, CheckWorld(world_));
    return out;
}

void ReplayRecorder::Pointer(ReplayEvent::Kind kind, int id, Engine::Vec2 at) {
    // A lift where the finger came down (every tap) needs no place.
    if (BitCast<uint64_t>(at) == BitCast<uint64_t>(lastAt_)) {
        pending_.push_back(uint8_t(kind | kSamePlace));
        PutVar(pending_, ZigZag(id));
    } else {
        PutPointer(pending_, kind, id, at);
    }
    lastAt_ = at;
    ++pendingCount_;
}

void ReplayRecorder::Resized(int width, int height) {
    pending_.push_back(ReplayEvent::Resize);
    PutVar(pending_, uint64_t(width));
    PutVar(pending_, uint64_t(height));
    ++pendingCount_;
}

void ReplayRecorder::Filled(Engine::Ads::Fill fill) {
    pending_.push_back(ReplayEvent::AdFill);
    pending_.push_back(uint8_t(fill));
    ++pendingCount_;
}

void ReplayRecorder::Simple(ReplayEvent::Kind kind) {
    pending_.push_back(kind);
    ++pendingCount_;
    // A load a host asks for between frames comes first in the next frame, as one the game
    // asked for: the scene ends there, with this among its trailing events.
    if (kind == ReplayEvent::Reload && inScene_) ending_ = true;
}

}  // namespace Corvala::Skerrit::App
