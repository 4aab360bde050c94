#include "app/sdl/GameApp.h"

#include <spawn.h>

#include <cstdio>
#include <memory>

#include "app/core/AppIdentity.h"
#include "app/core/HeadlessRun.h"
#include "app/core/TapPlayer.h"
#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "engine/core/Log.h"
#include "engine/store/StorageBackend.h"

extern char** environ;

namespace Corvala::Skerrit::App {

namespace {

std::unique_ptr<Engine::IStorageBackend> MakeStorage(const std::string& dir, bool memoryByDefault) {
    if (!dir.empty()) return std::make_unique<Engine::FileStorage>(dir);
    if (memoryByDefault) return std::make_unique<Engine::MemoryStorage>();
    return std::make_unique<Engine::FileStorage>(Engine::DefaultDataDirectory(kAppName));
}

// Hands an address (already checked to be http or https) to the desktop's opener as one
// argument: no shell is involved.
bool OpenWithDesktop(const std::string& url) {
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Engine::Log::Warning("OpenLink: no desktop opener (xdg-open) found");
        return false;
    }
    return true;
}

}  // namespace

int RunGameApp(const CliOptions& o) {
    if (o.mode == CliOptions::Mode::Screenshot) {
        WorldOptions wo;
        wo.seed = o.seed;
        wo.width = o.width > 0 ? o.width : 1080;
        wo.height = o.height > 0 ? o.height : 1920;
        wo.storage = MakeStorage(o.storeDir, true);
        World world(std::move(wo));
        world.LoadGame();
        TapPlayer taps(world, o.taps);  // any moment of play can be shown
        int frames = o.frames > 0 ? int(o.frames) : 90;
        int code = RenderScreenshot(o.screenshotPath, frames, world, o.fontPath);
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
        return RunHeadless(demo);
    }

    DesktopOptions d;
    if (o.width > 0) d.width = o.width;
    if (o.height > 0) d.height = o.height;
    d.fontPath = o.fontPath;
    Engine::Image icon = GamePort::Icon();
    d.icon = &icon;
    WorldOptions wo;
    wo.seed = o.seed;
    wo.width = d.width;
    wo.height = d.height;
    wo.storage = MakeStorage(o.storeDir, false);
    World world(std::move(wo));
    world.runtime().openLink = OpenWithDesktop;
    int code = RunDesktop(d, world, [](World& w) { w.LoadGame(); });
    world.Quit();  // closing the window quits: the game flushes its saves
    return code;
}

}  // namespace Corvala::Skerrit::App
