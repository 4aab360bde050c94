#include "app/sdl/GameApp.h"

#include <cstdio>
#include <memory>

#include "app/core/AppIdentity.h"
#include "app/core/HeadlessRun.h"
#include "app/sdl/DesktopApp.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/core/GameManager.h"
#include "game/scene/GameScene.h"

namespace Corvala::Skerrit::App {

namespace {

std::unique_ptr<Engine::IStorageBackend> MakeStorage(const std::string& dir, bool memoryByDefault) {
    if (!dir.empty()) return std::make_unique<Engine::FileStorage>(dir);
    if (memoryByDefault) return std::make_unique<Engine::MemoryStorage>();
    return std::make_unique<Engine::FileStorage>(Engine::DefaultDataDirectory(kAppName));
}

GameManager* FindGame() {
    if (!Engine::Runtime::HasCurrent()) return nullptr;
    return Engine::Runtime::Current().scene().FindFirst<GameManager>();
}

DesktopHooks GameHooks(Engine::SettingsStore& store, uint64_t seed, bool seeded) {
    DesktopHooks hooks;
    hooks.setup = [&store, seed, seeded](Engine::Runtime& rt) {
        Engine::Prefs::Bind(&store);
        rt.SetStore(&store);
        if (seeded) Engine::Random::Seed(seed);
        rt.SetSceneBuilder(BuildGameScene);
        rt.BuildScene();
    };
    hooks.onFocusLost = [] {
        if (GameManager* gm = FindGame()) gm->Pause();
    };
    hooks.onFocusGained = [] {
        if (GameManager* gm = FindGame()) gm->Resume();
    };
    return hooks;
}

}  // namespace

int RunGameApp(const CliOptions& o) {
    if (o.mode == CliOptions::Mode::Screenshot) {
        Engine::SettingsStore store(MakeStorage(o.storeDir, true), kSettingsFormat);
        store.Load();
        int frames = o.frames > 0 ? int(o.frames) : 90;
        int code = RenderScreenshot(o.screenshotPath, frames, o.width > 0 ? o.width : 1080,
                                    o.height > 0 ? o.height : 1920, GameHooks(store, o.seed, true), o.fontPath);
        Engine::Prefs::Bind(nullptr);
        if (code == 0) std::printf("wrote %s (%d frames)\n", o.screenshotPath.c_str(), frames);
        return code;
    }

    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "skerrit: no display found - use 'skerrit --headless' or 'skerrit --screenshot FILE.png'; "
                     "running the headless demo now\n");
        CliOptions demo = o;
        demo.mode = CliOptions::Mode::Headless;
        if (demo.frames < 0) demo.frames = 300;
        for (long long f : {30LL, 60LL, 90LL, 120LL, 150LL}) demo.taps.push_back({f, ScriptedTap::Where::Left, 0, 0});
        if (demo.storeDir.empty()) demo.storeDir.clear();  // the demo keeps no saves
        return RunHeadless(demo);
    }

    Engine::SettingsStore store(MakeStorage(o.storeDir, false), kSettingsFormat);
    store.Load();
    DesktopOptions d;
    if (o.width > 0) d.width = o.width;
    if (o.height > 0) d.height = o.height;
    d.fontPath = o.fontPath;
    d.seed = o.seed;
    int code = RunDesktop(d, GameHooks(store, o.seed, o.seedGiven));
    Engine::Prefs::Bind(nullptr);
    return code;
}

}  // namespace Corvala::Skerrit::App
