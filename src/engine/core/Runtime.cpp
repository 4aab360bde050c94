#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/Log.h"

extern char** environ;

namespace Corvala::Engine {

namespace {
Runtime* g_current = nullptr;
constexpr double kWaitEpsilon = 1e-6;  // float frame times add up a hair short
}  // namespace

struct Runtime::RoutineEntry {
    Ref<Component> owner;
    const Component* ownerKey;
    Routine::Handle top;
    Routine::State state;
    bool stopped = false;
    ~RoutineEntry() {
        if (top) top.destroy();
    }
};

void Routine::WaitAwaiter::await_suspend(Handle h) noexcept {
    State* s = h.promise().state;
    s->leaf = h;
    s->wait = kind;
    Runtime& rt = Runtime::Current();
    if (kind == State::Wait::Frame) s->frame = rt.time().frameCount + 1;
    if (kind == State::Wait::GameTime) s->until = rt.time().gameTime + amount;
    if (kind == State::Wait::RealTime) s->until = rt.time().realTime + amount;
}

Runtime::Runtime(RuntimeConfig config) : config_(config), scene_(std::make_unique<Scene>()), random_(config.seed) {
    previous_ = g_current;
    g_current = this;
    scene_->onObjectDestroyed = [this](const void* obj) {
        if (frameSystem_) frameSystem_->ForgetTarget(obj);
    };
}

Runtime::~Runtime() {
    routines_.clear();
    scene_->DestroyAll();
    scene_.reset();
    if (g_current == this) g_current = previous_;
}

Runtime& Runtime::Current() {
    assert(g_current && "no runtime");
    return *g_current;
}
bool Runtime::HasCurrent() { return g_current != nullptr; }

void Runtime::SetScreenSize(int w, int h) {
    config_.screenWidth = std::max(1, w);
    config_.screenHeight = std::max(1, h);
}

void Runtime::BuildScene() {
    scene_->BeginBuild();
    if (builder_) builder_(*scene_);
    scene_->EndBuild();
}

void Runtime::RequestReload() { reloadPending_ = true; }

void Runtime::DoReload() {
    reloadPending_ = false;
    if (beforeReload) beforeReload();
    scene_->ClearForReload();
    if (frameSystem_) frameSystem_->Reset();
    if (uiSystem_) uiSystem_->Reset();
    SweepRoutines();
    std::erase_if(delayedCalls_, [](const PendingCall& e) { return !e.owner; });
    if (contactSystem_) contactSystem_->Reset();
    BuildScene();
}

void Runtime::Step(float realDt) {
    if (quitRequested_) return;
    if (reloadPending_) DoReload();
    realDt = std::clamp(realDt, 0.f, config_.maxFrameTime);
    time_.frameCount += 1;
    time_.realDelta = realDt;
    time_.realTime += realDt;
    time_.gameDelta = realDt * time_.timeScale;
    time_.gameTime += time_.gameDelta;

    input_.BeginFrame();
    if (uiSystem_) uiSystem_->Dispatch(*this);
    scene_->RunFirstFrames();
    scene_->RunFrames();
    RunRoutines();
    RunDelayedCalls();
    if (frameSystem_) frameSystem_->Tick(time_.gameDelta, time_.realDelta);
    if (contactSystem_) contactSystem_->FindContacts(*scene_);
    scene_->FlushDestroyed();
    SweepRoutines();
    if (afterFrame) afterFrame();
}

void Runtime::Quit() {
    if (quitRequested_) return;
    scene_->QuitAll();
    quitRequested_ = true;
}

void Runtime::StartRoutine(Component* owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return;
    auto e = std::make_unique<RoutineEntry>();
    e->owner = owner;
    e->ownerKey = owner;
    e->top = h;
    e->state.leaf = h;
    h.promise().state = &e->state;
    owner->routineCount_ += 1;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    raw->state.leaf.resume();  // the first stretch runs now
}

void Runtime::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (!e->stopped && e->ownerKey == owner) {
            e->stopped = true;
            if (owner->routineCount_ > 0) owner->routineCount_ -= 1;
        }
}

int Runtime::activeRoutineCount() const {
    int n = 0;
    for (auto& e : routines_)
        if (!e->stopped && !e->top.done()) ++n;
    return n;
}

void Runtime::RunRoutines() {
    inRoutineStep_ = true;
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped || e->top.done()) continue;
        Component* owner = e->owner.get();
        if (!owner || !owner->object() || !owner->object()->activeInTree()) {
            e->stopped = true;
            continue;
        }
        auto& s = e->state;
        bool ready = false;
        switch (s.wait) {
            case Routine::State::Wait::None: ready = true; break;
            case Routine::State::Wait::Frame: ready = time_.frameCount >= s.frame; break;
            case Routine::State::Wait::GameTime: ready = time_.gameTime + kWaitEpsilon >= s.until; break;
            case Routine::State::Wait::RealTime: ready = time_.realTime + kWaitEpsilon >= s.until; break;
        }
        if (!ready) continue;
        s.wait = Routine::State::Wait::None;
        s.leaf.resume();
    }
    inRoutineStep_ = false;
}

void Runtime::SweepRoutines() {
    auto finished = [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped || e->top.done() || !e->owner; };
    for (auto& e : routines_)
        if (!e->stopped && finished(e)) {
            if (auto* o = e->owner.get(); o && o->routineCount_ > 0) o->routineCount_ -= 1;
        }
    std::erase_if(routines_, finished);
}

void Runtime::ScheduleCall(Component* owner, std::string name, float delay) {
    delayedCalls_.push_back({Ref<Component>(owner), owner, std::move(name), time_.gameTime + double(delay)});
}

void Runtime::CancelCalls(Component* owner, std::string_view name, bool all) {
    for (auto& e : delayedCalls_)
        if (e.ownerKey == owner && (all || e.name == name)) e.cancelled = true;
}

bool Runtime::HasCall(const Component* owner, std::string_view name) const {
    for (auto& e : delayedCalls_)
        if (!e.cancelled && e.ownerKey == owner && e.name == name && e.owner) return true;
    return false;
}

void Runtime::RunDelayedCalls() {
    size_t n = delayedCalls_.size();
    for (size_t i = 0; i < n; ++i) {
        if (delayedCalls_[i].cancelled || time_.gameTime + kWaitEpsilon < delayedCalls_[i].at) continue;
        delayedCalls_[i].cancelled = true;
        Component* c = delayedCalls_[i].owner.get();
        std::string nm = delayedCalls_[i].name;  // the call may add entries and move the vector
        if (c && c->enabledAndActive() && !c->CallCallable(nm))
            Log::Warning("CallLater: no method named " + nm);
    }
    std::erase_if(delayedCalls_, [](const PendingCall& e) { return e.cancelled || !e.owner; });
}

// ---- Application-level facades ----

void App::Quit() { Runtime::Current().Quit(); }
int App::targetFrameRate() { return Runtime::Current().time().targetFrameRate; }
void App::SetTargetFrameRate(int fps) { Runtime::Current().time().targetFrameRate = fps; }

bool App::OpenLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    bool controlChars = std::any_of(url.begin(), url.end(), [](char ch) { return (unsigned char)ch < 0x20 || ch == 0x7f; });
    if (!(starts("https://") || starts("http://")) || controlChars || url.size() > 2048) {
        Log::Warning("OpenLink refused: not an http or https address");
        return false;
    }
    Runtime& rt = Runtime::Current();
    if (rt.openUrl) {
        rt.openUrl(url);
        return true;
    }
    // Hand the address to the desktop's opener as one argument: no shell is involved.
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Log::Warning("OpenLink: no desktop opener (xdg-open) found");
        return false;
    }
    return true;
}

void App::ReloadScene() { Runtime::Current().RequestReload(); }

}  // namespace Corvala::Engine
