#include "app/sdl/GameApp.h"

#include <cstdio>
#include <memory>

#include "app/core/AppIdentity.h"
#include "app/core/Bot.h"
#include "app/core/HeadlessRun.h"
#include "app/core/PngFile.h"
#include "app/core/TapPlayer.h"
#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "app/sdl/LinkOpener.h"
#include "engine/core/Log.h"
#include "engine/store/StorageBackend.h"
#include "engine/store/ThreadedStorage.h"

namespace Corvala::Skerrit::App {

namespace {

std::unique_ptr<Engine::IStorageBackend> MakeStorage(const std::string& dir, bool memoryByDefault) {
    if (!dir.empty()) return std::make_unique<Engine::FileStorage>(dir);
    if (memoryByDefault) return std::make_unique<Engine::MemoryStorage>();
    return std::make_unique<Engine::FileStorage>(Engine::DefaultDataDirectory(kAppName));
}

}  // namespace

int RunGameApp(const CliOptions& o) {
    if (o.mode == CliOptions::Mode::Screenshot) {
        // A path that cannot take the file is a bad flag, found before any frame is drawn.
        if (std::string why; !CheckPngDestination(o.screenshotPath, why)) {
            std::fprintf(stderr, "skerrit: bad --screenshot value '%s': %s\n", o.screenshotPath.c_str(), why.c_str());
            return 2;
        }
        WorldOptions wo;
        wo.seed = o.seed;
        wo.width = o.width > 0 ? o.width : 1080;
        wo.height = o.height > 0 ? o.height : 1920;
        wo.storage = MakeStorage(o.storeDir, true);
        wo.ads = o.ads;
        World world(std::move(wo));
        std::unique_ptr<BotDriver> bot;
        if (o.bot) bot = std::make_unique<BotDriver>(world, o.botSeed);
        world.LoadGame();
        TapPlayer taps(world, o.taps);  // any moment of play can be shown
        int frames = o.frames > 0 ? int(o.frames) : int(kScreenshotDefaultFrames);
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
    Engine::Image icon = GamePort::Icon(64);
    d.icon = &icon;
    WorldOptions wo;
    wo.seed = o.seed;
    wo.width = d.width;
    wo.height = d.height;
    // A flush with fsync can take a whole frame or more: the window saves on a thread. The
    // bot plays on saves of its own (in memory, unless --store names a folder): it would
    // spend the player's lives and diamonds.
    wo.storage = std::make_unique<Engine::ThreadedStorage>(MakeStorage(o.storeDir, o.bot));
    wo.ads = o.ads;
    World world(std::move(wo));
    world.runtime().openLink = OpenWithDesktop;
    std::unique_ptr<BotDriver> bot;
    if (o.bot) bot = std::make_unique<BotDriver>(world, o.botSeed);
    int code = RunDesktop(d, world, [](World& w) { w.LoadGame(); });
    world.Quit();  // closing the window quits: the game flushes its saves
    return code;
}

}  // namespace Corvala::Skerrit::App
