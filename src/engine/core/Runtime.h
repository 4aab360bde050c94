// One running game: the scene, the clock, input, random numbers, the scheduler of routines
// and delayed calls, and the services the layers above plug in (tweens, physics, pointer
// dispatch, sound, the settings store, the lists of the class-wide events), all owned here.
// Nothing of it is global: the engine's static facades (Time, Input, Random, App, ...) talk to
// Runtime::Current(), the runtime whose frame, build, quit or teardown is running, else the
// latest made that still lives; so two runtimes, one after the other or alive at once, never
// share state.
//
// Step() runs one frame, in the order of docs/ENGINE.md. It never blocks: the desktop loop
// and the browser's animation frame both call it once per frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"

namespace Corvala::Engine {

class Runtime;
class IEventObserver;

// The parts of a frame that layers above the core supply.
enum class Stage {
    Pointer,   // right after the touches are read: UI pointer dispatch
    Tweens,    // after the delayed calls
    Contacts,  // after the tweens
};
constexpr int kStageCount = 3;

class IStage {
public:
    virtual ~IStage() = default;
    virtual void Run(Runtime& runtime) = 0;
    virtual void OnSceneUnloaded() {}
    virtual void OnObjectDestroyed(const void* /*object*/) {}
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

    static Runtime& Current();
    static bool HasCurrent();

    // Makes a runtime the current one while it lives, and the one before current again after.
    // A runtime's own Step, BuildScene, Quit and destructor do this; a host that keeps two
    // alive at once does it around any other call that reaches into one of them.
    class Scope {
    public:
        explicit Scope(Runtime& runtime);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Runtime* outer_;
    };

    Scene& scene() { return *scene_; }
    TimeState& time() { return time_; }
    InputState& input() { return input_; }
    RandomGen& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }
    const RuntimeConfig& config() const { return config_; }

    void SetScreenSize(int w, int h);
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }

    // The scene content: called on every (re)load to build the objects.
    void SetSceneBuilder(std::function<void(Scene&)> builder) { builder_ = std::move(builder); }
    void BuildScene();     // now
    void RequestReload();  // at the start of the next frame
    bool reloadPending() const { return reloadPending_; }

    void Step(float realDeltaSeconds);

    // Quit: every quit step runs once; the host then stops calling Step.
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    // Services: at most one of each kind, owned by the runtime, destroyed after the scene in
    // the reverse order of installing.
    template <class T, class... Args>
    T& Install(Args&&... args) {
        auto holder = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
        T& ref = holder->value;
        size_t k = size_t(ServiceKey<T>());
        if (services_.size() <= k) services_.resize(k + 1, nullptr);
        services_[k] = &ref;
        owned_.push_back(std::move(holder));
        return ref;
    }
    template <class T>
    T* Find() const {
        size_t k = size_t(ServiceKey<T>());
        return k < services_.size() ? static_cast<T*>(services_[k]) : nullptr;
    }
    // A service that runs a part of the frame.
    void SetStage(Stage stage, IStage* system) { stages_[int(stage)] = system; }
    IStage* stage(Stage stage) const { return stages_[int(stage)]; }

    // Sees every event raise (traces, replays); not owned.
    void SetEventObserver(IEventObserver* observer) { observer_ = observer; }
    IEventObserver* eventObserver() const { return observer_; }
    // The lists of the class-wide events heard in this runtime, by the event's slot.
    Detail::EventList* classWideList(int slot);
    // The clone in progress, whose copied references are to be redirected.
    CloneContext* cloning() const { return cloning_; }
    void SetCloning(CloneContext* ctx) { cloning_ = ctx; }

    // Platform hooks.
    std::function<bool(const std::string&)> openLink;  // handed only what OpenableAddress takes
    // Every address App::OpenLink handed to the opener, in order.
    const std::vector<std::string>& linksOpened() const { return linksOpened_; }
    std::function<void()> afterFrame;  // end of every Step
    std::function<void()> beforeReload;

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        template <class... Args>
        explicit Holder(Args&&... args) : value(std::forward<Args>(args)...) {}
        T value;
    };
    static int NextServiceKey();
    template <class T>
    static int ServiceKey() {
        static const int key = NextServiceKey();
        return key;
    }

    void AdvanceClock(float realDt);
    void ReloadNow();
    void RunStage(Stage s) {
        if (IStage* st = stages_[int(s)]) st->Run(*this);
    }

    RuntimeConfig config_;
    TimeState time_;
    InputState input_;
    RandomGen random_;
    Scheduler scheduler_{time_};
    std::vector<void*> services_;
    std::vector<std::unique_ptr<HolderBase>> owned_;
    IStage* stages_[kStageCount] = {};
    std::unique_ptr<Scene> scene_;
    std::function<void(Scene&)> builder_;
    IEventObserver* observer_ = nullptr;
    std::vector<Detail::EventList> classWide_;
    CloneContext* cloning_ = nullptr;
    Runtime* previous_ = nullptr;  // made before this one and still alive
    bool reloadPending_ = false;
    bool quitRequested_ = false;
    std::vector<std::string> linksOpened_;
    friend class App;
};

// Application services, for components.
class App {
public:
    static void Quit();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Only http and https addresses, and a software centre's entry (appstream: and an
    // AppStream id), reach the host's opener; anything else is refused with a warning. False
    // when refused or when the host has no opener.
    static bool OpenLink(const std::string& url);
    static bool OpenableAddress(const std::string& url);
    static void ReloadScene();      // the one scene, again; takes effect at the next frame
    static void CollectMemory() {}  // accepted, nothing to collect
    static void ReleaseUnused() {}
};

}  // namespace Corvala::Engine
