#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace Corvala::Engine {

namespace {
Runtime* g_current = nullptr;
}  // namespace

IEventObserver* CurrentEventObserver() { return g_current ? g_current->eventObserver() : nullptr; }

CloneContext* CloneContext::Active() { return g_current ? g_current->cloning() : nullptr; }

int Runtime::NextServiceKey() {
    static int next = 0;
    return next++;
}

Runtime::Runtime(RuntimeConfig config) : config_(config), random_(config.seed), scene_(std::make_unique<Scene>()) {
    previous_ = g_current;
    g_current = this;
    scene_->onObjectDestroyed = [this](const void* obj) {
        for (IStage* s : stages_)
            if (s) s->OnObjectDestroyed(obj);
    };
}

Runtime::~Runtime() {
    scheduler_.Clear();
    scene_->DestroyAll();
    scene_.reset();
    // Services go after the scene that talks to them, last installed first.
    while (!owned_.empty()) owned_.pop_back();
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

void Runtime::ReloadNow() {
    reloadPending_ = false;
    if (beforeReload) beforeReload();
    scene_->ClearForReload();
    for (IStage* s : stages_)
        if (s) s->OnSceneUnloaded();
    scheduler_.ForgetDeadOwners();
    BuildScene();
}

void Runtime::AdvanceClock(float realDt) {
    realDt = std::clamp(realDt, 0.f, config_.maxFrameTime);
    time_.frameCount += 1;
    time_.realDelta = realDt;
    time_.realTime += realDt;
    time_.gameDelta = realDt * time_.timeScale;
    time_.gameTime += time_.gameDelta;
}

void Runtime::Step(float realDt) {
    if (quitRequested_) return;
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
    scene_->QuitAll();
    quitRequested_ = true;
}

// ---- Application services ----

void App::Quit() { Runtime::Current().Quit(); }
int App::targetFrameRate() { return Runtime::Current().time().targetFrameRate; }
void App::SetTargetFrameRate(int fps) { Runtime::Current().time().targetFrameRate = fps; }

bool App::OpenLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    bool controlChars =
        std::any_of(url.begin(), url.end(), [](char ch) { return (unsigned char)ch < 0x20 || ch == 0x7f; });
    if (!(starts("https://") || starts("http://")) || controlChars || url.size() > 2048) {
        Log::Warning("OpenLink refused: not an http or https address");
        return false;
    }
    Runtime& rt = Runtime::Current();
    if (!rt.openLink) {
        Log::Warning("OpenLink: this host opens no links");
        return false;
    }
    rt.linksOpened_.push_back(url);
    return rt.openLink(url);
}

void App::ReloadScene() { Runtime::Current().RequestReload(); }

}  // namespace Corvala::Engine
