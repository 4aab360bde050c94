// The frame loop and the services of one running game: scene, time, input, random numbers,
// routines, delayed calls, contacts, and the hooks the platform plugs into.
//
// Step() runs one frame (see docs/ENGINE.md for the order). It never blocks: the desktop
// loop and the browser's animation frame both call it once per frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace Corvala::Engine {

class SettingsStore;
class AudioMixer;
class Runtime;

// Something advanced once per frame after the routines (the tween library plugs in here).
class IFrameSystem {
public:
    virtual ~IFrameSystem() = default;
    virtual void Tick(float scaledDt, float unscaledDt) = 0;
    virtual void ForgetTarget(const void* target) = 0;  // the object died
    virtual void Reset() = 0;                           // scene unloaded
};

// The contact search, run after the tweens (the physics world plugs in here).
class IContactSystem {
public:
    virtual ~IContactSystem() = default;
    virtual void FindContacts(Scene& scene) = 0;
    virtual void Reset() = 0;  // scene unloaded
};

// Pointer dispatch to the UI, run right after the input step (PointerDispatch plugs in here).
class IInputSystem {
public:
    virtual ~IInputSystem() = default;
    virtual void Dispatch(Runtime& runtime) = 0;
    virtual void Reset() = 0;  // scene unloaded
};

struct RuntimeConfig {
    int screenWidth = 1080;
    int screenHeight = 1920;
    uint64_t seed = 1;
    float maxFrameTime = 0.1f;  // a stall cannot throw anything across the level
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig config = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;

    // The runtime the static facades (Time, Input, Random, ...) talk to: the latest one made
    // that still lives.
    static Runtime& Current();
    static bool HasCurrent();

    Scene& scene() { return *scene_; }
    TimeState& time() { return time_; }
    InputState& input() { return input_; }
    RandomGen& random() { return random_; }
    const RuntimeConfig& config() const { return config_; }

    void SetScreenSize(int w, int h);
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }

    // The scene content: called on every (re)load to build the objects.
    void SetSceneBuilder(std::function<void(Scene&)> builder) { builder_ = std::move(builder); }
    void BuildScene();       // now
    void RequestReload();    // at the start of the next frame
    bool reloadPending() const { return reloadPending_; }

    void Step(float realDeltaSeconds);

    // Quit: every application-quit step runs once; the host then stops calling Step.
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    void SetFrameSystem(IFrameSystem* sys) { frameSystem_ = sys; }
    IFrameSystem* frameSystem() const { return frameSystem_; }
    void SetUiSystem(IInputSystem* sys) { uiSystem_ = sys; }
    IInputSystem* uiSystem() const { return uiSystem_; }
    void SetContactSystem(IContactSystem* sys) { contactSystem_ = sys; }
    IContactSystem* contactSystem() const { return contactSystem_; }
    void SetStore(SettingsStore* store) { store_ = store; }
    SettingsStore* store() const { return store_; }
    void SetAudio(AudioMixer* mixer) { audio_ = mixer; }
    AudioMixer* audio() const { return audio_; }

    // Platform hooks.
    std::function<void(const std::string&)> openUrl;   // handed only http(s) addresses
    std::function<void()> afterFrame;                  // end of every Step
    std::function<void()> beforeReload;

    // Routines and delayed calls (used through Component).
    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(Component* owner);
    int activeRoutineCount() const;
    void ScheduleCall(Component* owner, std::string name, float delay);
    void CancelCalls(Component* owner, std::string_view name, bool all);
    bool HasCall(const Component* owner, std::string_view name) const;

private:
    struct RoutineEntry;
    struct PendingCall {
        Ref<Component> owner;
        const Component* ownerKey;
        std::string name;
        double at;
        bool cancelled = false;
    };
    void RunRoutines();
    void RunDelayedCalls();
    void SweepRoutines();
    void DoReload();

    RuntimeConfig config_;
    std::unique_ptr<Scene> scene_;
    TimeState time_;
    InputState input_;
    RandomGen random_;
    std::function<void(Scene&)> builder_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<PendingCall> delayedCalls_;
    IFrameSystem* frameSystem_ = nullptr;
    IInputSystem* uiSystem_ = nullptr;
    IContactSystem* contactSystem_ = nullptr;
    SettingsStore* store_ = nullptr;
    AudioMixer* audio_ = nullptr;
    Runtime* previous_ = nullptr;
    bool reloadPending_ = false;
    bool quitRequested_ = false;
    bool inRoutineStep_ = false;
};

// Application-level services, for components.
class App {
public:
    static void Quit();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Only http and https addresses are handed on; anything else is refused with a warning.
    static bool OpenLink(const std::string& url);
    static void ReloadScene();      // the one scene, again; takes effect at the next frame
    static void CollectMemory() {}  // accepted, nothing to collect
    static void ReleaseUnused() {}
};

}  // namespace Corvala::Engine
