/*
 * Drives one game frame by frame and decides which live runtime the static calls reach: the one a
 * Scope has entered, else the latest in a chain linked through previous_. Step carries out a
 * pending reload, moves the clock, then runs input, stages, scene and scheduler in a fixed order,
 * clearing destroyed objects near the end.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace Corvala::Engine {

namespace {
Runtime* g_latest = nullptr;   // the latest made that still lives; each links the one before
Runtime* g_entered = nullptr;  // the runtime a Scope has entered, if any
Runtime* CurrentOrNull() { return g_entered ? g_entered : g_latest; }
}  // namespace

IEventObserver* CurrentEventObserver() {
    Runtime* rt = CurrentOrNull();
    return rt ? rt->eventObserver() : nullptr;
}

CloneContext* CloneContext::Active() {
    Runtime* rt = CurrentOrNull();
    return rt ? rt->cloning() : nullptr;
}

Detail::EventList* Detail::ClassWideList(int slot) {
    Runtime* rt = CurrentOrNull();
    return rt ? rt->classWideList(slot) : nullptr;
}

Detail::EventList* Runtime::classWideList(int slot) {
    // Sized when made, for the events made before main; only one made later grows it.
    if (size_t(slot) >= classWide_.size()) classWide_.resize(size_t(slot) + 1);
    // Growing the vector may move its lists, so a pointer returned earlier must not be kept across
    // a call that grows it.
    return &classWide_[size_t(slot)];
}

// Each Scope remembers the one it replaced, so they nest like a stack and must end in the reverse
// order of their making.
Runtime::Scope::Scope(Runtime& runtime) : outer_(g_entered) { g_entered = &runtime; }
Runtime::Scope::~Scope() { g_entered = outer_; }

// The counter is shared by all runtimes, so a service type has the same index into services_ in
// each of them.
int Runtime::NextServiceKey() {
    static int next = 0;
    return next++;
}

Runtime::Runtime(RuntimeConfig config)
    : config_(config),
      random_(config.seed),
      scene_(std::make_unique<Scene>()),
      classWide_(size_t(Detail::ClassWideSlotCount())) {
    previous_ = g_latest;
    g_latest = this;
    scene_->onObjectDestroyed = [this](const void* obj) {
        for (IStage* s : stages_)
            if (s) s->OnObjectDestroyed(obj);
    };
}

Runtime::~Runtime() {
    {
        Scope in(*this);  // the components leaving take their handlers off this runtime's lists
        // Routines and delayed calls go before the scene, while the objects they may refer to
        // still exist.
        scheduler_.Clear();
        scene_->DestroyAll();
        scene_.reset();
        // Services go after the scene that talks to them, last installed first.
        while (!owned_.empty()) owned_.pop_back();
    }
    // Out of the chain of live runtimes, wherever it is in it: runtimes alive at once may
    // go in any order.
    if (g_latest == this) {
        g_latest = previous_;
    } else {
        // Finds the runtime made just after this one and links it past: with A, B and C alive,
        // destroying B makes C point to A.
        for (Runtime* r = g_latest; r; r = r->previous_) {
            if (r->previous_ == this) {
                r->previous_ = previous_;
                break;
            }
        }
    }
}

Runtime& Runtime::Current() {
    // A runtime must exist: the assert is gone in a build with NDEBUG, so ask HasCurrent first
    // when in doubt.
    Runtime* rt = CurrentOrNull();
    assert(rt && "no runtime");
    return *rt;
}
bool Runtime::HasCurrent() { return CurrentOrNull() != nullptr; }

void Runtime::SetScreenSize(int w, int h) {
    config_.screenWidth = std::max(1, w);
    config_.screenHeight = std::max(1, h);
}

void Runtime::BuildScene() {
    Scope in(*this);
    scene_->BeginBuild();
    if (builder_) builder_(*scene_);
    scene_->EndBuild();
}

void Runtime::RequestReload() { reloadPending_ = true; }

void Runtime::ReloadNow() {
    // Lowered first, so that a reload requested while this one builds the scene stays pending for
    // the next frame.
    reloadPending_ = false;
    if (beforeReload) beforeReload();
    scene_->ClearForReload();
    for (IStage* s : stages_)
        if (s) s->OnSceneUnloaded();
    scheduler_.ForgetDeadOwners();
    BuildScene();
}

void Runtime::AdvanceClock(float realDt) {
    // A negative step counts as 0 and a long one is cut: with the default limit, 0.5 s becomes 0.1
    // s, and a time scale of 0.5 makes that 0.05 s of game time.
    realDt = std::clamp(realDt, 0.f, config_.maxFrameTime);
    time_.frameCount += 1;
    time_.realDelta = realDt;
    time_.realTime += realDt;
    time_.gameDelta = realDt * time_.timeScale;
    time_.gameTime += time_.gameDelta;
}

void Runtime::Step(float realDt) {
    if (quitRequested_) return;
    Scope in(*this);
    // Reloading only here lets the frame that asked for it finish with its objects in place.
    if (reloadPending_) ReloadNow();
    AdvanceClock(realDt);
    input_.BeginFrame();
    RunStage(Stage::Pointer);
    scene_->RunFirstFrames();
    scene_->RunFrames();
    scheduler_.RunRoutines();
    scheduler_.RunDelayedCalls();
    RunStage(Stage::Tweens);
    RunStage(Stage::Contacts);
    scene_->FlushDestroyed();
    scheduler_.Sweep();
    if (afterFrame) afterFrame();
}

void Runtime::Quit() {
    if (quitRequested_) return;
    Scope in(*this);
    scene_->QuitAll();
    quitRequested_ = true;
}

// ---- Application services ----

void App::Quit() { Runtime::Current().Quit(); }
int App::targetFrameRate() { return Runtime::Current().time().targetFrameRate; }
void App::SetTargetFrameRate(int fps) { Runtime::Current().time().targetFrameRate = fps; }

bool App::OpenableAddress(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (url.size() > 2048) return false;
    if (starts("appstream:")) {
        // A software centre's entry: an AppStream id alone, nothing an opener could take for more.
        const std::string_view id = std::string_view(url).substr(10);
        // all_of is true for an empty range, so a bare "appstream:" needs the separate test.
        return !id.empty() && std::all_of(id.begin(), id.end(), [](char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                   ch == '_' || ch == '-';
        });
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and count as
    // control characters.
    const bool controlChars =
        std::any_of(url.begin(), url.end(), [](char ch) { return (unsigned char)ch < 0x20 || ch == 0x7f; });
    return (starts("https://") || starts("http://")) && !controlChars;
}

bool App::OpenLink(const std::string& url) {
    if (!OpenableAddress(url)) {
        Log::Warning("OpenLink refused: not an http, https or appstream address");
        return false;
    }
    Runtime& rt = Runtime::Current();
    if (!rt.openLink) {
        Log::Warning("OpenLink: this host opens no links");
        return false;
    }
    // Recorded before the opener answers, so an address it fails to open is listed too.
    rt.linksOpened_.push_back(url);
    return rt.openLink(url);
}

void App::ReloadScene() { Runtime::Current().RequestReload(); }

}  // namespace Corvala::Engine
