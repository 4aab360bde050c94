/*
 * Plays recorded scenes back into a world and checks, as each one ends, that the world came out as
 * it did in the recording. Only the first scene's start is put in, by Begin; a later scene starts
 * from the reload the played run itself brings about. Step moves the world one frame a call, and
 * PlayFor calls it as real time comes due. A failed check ends the play for good.
 */
#include "app/core/ReplayPlayer.h"

#include <algorithm>

#include "app/core/World.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"

namespace Corvala::Skerrit::App {

ReplayPlayer::ReplayPlayer(World& world, const Replay& replay) : world_(world), replay_(replay) {
    // The replay is held by reference, so it must outlive the player. Without scenes the player is
    // done at once, which keeps Begin and Step from indexing an empty list.
    done_ = replay_.scenes.empty();
}

WorldOptions ReplayPlayer::OptionsFor(const Replay& replay) {
    WorldOptions o;
    if (replay.scenes.empty()) return o;
    const ReplaySceneStart& s = replay.scenes.front().start;
    o.seed = s.seed;
    o.width = s.width;
    o.height = s.height;
    o.ads = s.fill;
    o.storeOpens = s.storeOpens;
    return o;
}

void ReplayPlayer::Begin() {
    if (done_) return;
    const ReplaySceneStart& s = replay_.scenes.front().start;
    Engine::Runtime& rt = world_.runtime();
    rt.random().Restore(s.randomState, s.randomIncrement);
    Engine::TimeState& t = rt.time();
    t.frameCount = s.frame;
    t.gameTime = s.gameTime;
    t.realTime = s.realTime;
    t.gameDelta = s.gameDelta;
    t.realDelta = s.realDelta;
    t.timeScale = s.timeScale;
    world_.SetWindowSize(s.width, s.height);
    world_.SetAdFill(s.fill);
    world_.SetHoldWall(s.holdWall);
    for (const auto& [key, value] : s.store) {
        if (const int* i = std::get_if<int>(&value))
            world_.store().WriteInt(key, *i);
        else
            world_.store().WriteText(key, std::get<std::string>(value));
    }
    rt.input().Restore(s.queued, s.touches);
    // The load comes last, so the clock, random state, store and waiting input are already as
    // recorded when it is asked for.
    world_.LoadGame();
}

float ReplayPlayer::NextDt() const {
    if (done_) return 0;
    const ReplayScene& sc = replay_.scenes[scene_];
    return frame_ < sc.frames.size() ? sc.frames[frame_].dt : 0.f;
}

float ReplayPlayer::NextWait() const { return std::min(NextDt(), world_.runtime().config().maxFrameTime); }

void ReplayPlayer::Apply(const ReplayEvent& e) {
    switch (e.kind) {
        case ReplayEvent::Down: world_.PointerDown(e.id, {e.x, e.y}); break;
        case ReplayEvent::Move: world_.PointerMove(e.id, {e.x, e.y}); break;
        case ReplayEvent::Up: world_.PointerUp(e.id, {e.x, e.y}); break;
        case ReplayEvent::FocusLost: world_.FocusLost(); break;
        case ReplayEvent::FocusGained: world_.FocusGained(); break;
        case ReplayEvent::AdFill: world_.SetAdFill(e.fill); break;
        case ReplayEvent::Resize: world_.SetWindowSize(e.width, e.height); break;
        case ReplayEvent::HoldWall: world_.SetHoldWall(true); break;
        case ReplayEvent::FreeWall: world_.SetHoldWall(false); break;
        case ReplayEvent::Reload: world_.RequestReload(); break;
        case ReplayEvent::Quit: world_.Quit(); break;
    }
}

bool ReplayPlayer::Step(std::string& error) {
    if (done_) return true;
    const ReplayScene& sc = replay_.scenes[scene_];
    if (frame_ < sc.frames.size()) {
        const ReplayFrame& f = sc.frames[frame_];
        // A frame with a repeat stands for a run of equal steps, and its events go in before the
        // first only: with repeat 3 and two events, three Steps apply the events once and run
        // three frames of f.dt.
        if (repeatDone_ == 0)
            for (uint32_t i = 0; i < f.eventCount; ++i) Apply(sc.events[f.firstEvent + i]);
        world_.Frame(f.dt);
        ++played_;
        if (++repeatDone_ >= f.repeat) {
            repeatDone_ = 0;
            ++frame_;
        }
    }
    if (frame_ < sc.frames.size()) return true;
    return EndOfScene(error);
}

bool ReplayPlayer::PlayFor(double realSeconds, int most, double mostBehind, std::string& error,
                           const std::function<void(float)>& stepped) {
    owed_ += realSeconds;
    // With 0.05 s owed, waits of 0.016 s and room in `most`, three frames are stepped and 0.002 s
    // stays owed for the next call.
    for (int n = 0; n < most && !done_ && owed_ >= double(NextWait()); ++n) {
        const float dt = NextDt();
        owed_ -= NextWait();
        if (!Step(error)) return false;
        if (stepped) stepped(dt);
    }
    // Every wait is at most the runtime's cap, below mostBehind: what is dropped here was
    // owed for frames already due, never the wait of a long one.
    if (owed_ > mostBehind) owed_ = 0;
    return true;
}

bool ReplayPlayer::EndOfScene(std::string& error) {
    const ReplayScene& sc = replay_.scenes[scene_];
    // The recorder took its check with these events already given, so they must go in before the
    // compare.
    for (uint32_t i = 0; i < sc.trailingCount; ++i) Apply(sc.events[sc.trailingFirst + i]);
    const ReplayCheck now = CheckWorld(world_);
    const bool more = scene_ + 1 < replay_.scenes.size();
    // With more scenes to come a reload must be pending, since nothing here puts in a later
    // scene's start.
    if (now != sc.end || (more && !world_.runtime().reloadPending())) {
        error = "the replay came out differently from its recording in scene " + std::to_string(scene_ + 1) +
                " (at frame " + std::to_string(now.frame) + ")";
        done_ = true;
        return false;
    }
    ++scene_;
    frame_ = 0;
    repeatDone_ = 0;
    done_ = !more;
    return true;
}

}  // namespace Corvala::Skerrit::App
