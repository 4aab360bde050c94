#include "app/sdl/GameApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "app/core/AppIdentity.h"
#include "app/core/Bot.h"
#include "app/core/HeadlessRun.h"
#include "app/core/PngFile.h"
#include "app/core/Replay.h"
#include "app/core/ReplayKeeper.h"
#include "app/core/ShareOffer.h"
#include "app/core/TapPlayer.h"
#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "app/sdl/LinkOpener.h"
#include "app/sdl/ScreenshotRenderer.h"
#include "engine/core/Log.h"
#include "engine/store/AtomicFile.h"
#include "engine/store/StorageBackend.h"
#include "engine/store/ThreadedStorage.h"
#include "engine/store/Utf8.h"

#ifndef SKERRIT_PAGE_URL
#define SKERRIT_PAGE_URL "https://corvala.example/skerrit/"
#endif

namespace Corvala::Skerrit::App {

namespace {

std::unique_ptr<Engine::IStorageBackend> MakeStorage(const std::string& dir, bool memoryByDefault) {
    if (!dir.empty()) return std::make_unique<Engine::FileStorage>(dir);
    if (memoryByDefault) return std::make_unique<Engine::MemoryStorage>();
    if (auto home = Engine::DefaultDataDirectory(kAppName)) return std::make_unique<Engine::FileStorage>(*home);
    Engine::Log::Error(
        "settings: no home folder (HOME is unset or relative, and the account has none); "
        "saves stay in memory");
    return std::make_unique<Engine::MemoryStorage>();
}

int FinishRecording(ReplayFileWriter& file, int code) {
    std::string error;
    if (file.Close(error)) return code;
    std::fprintf(stderr, "skerrit: %s\n", error.c_str());
    return code ? code : 1;
}

// --replay in the window: the run again at its own speed, on saves in memory.
int PlayBack(const CliOptions& o, DesktopOptions d) {
    std::string error;
    std::optional<Replay> replay = ReadReplayFile(o.replayPath, error);
    if (!replay) {
        std::fprintf(stderr, "skerrit: %s\n", error.c_str());
        return 2;
    }
    World world(ReplayPlayer::OptionsFor(*replay));
    world.runtime().openLink = [](const std::string&) { return true; };  // a replay opens no page
    ReplayPlayer player(world, *replay);
    d.width = replay->scenes.front().start.width;
    d.height = replay->scenes.front().start.height;
    d.playback = &player;
    ReplayFileWriter recordFile;
    if (!recordFile.OpenIfNamed(o.recordPath)) return 1;
    std::unique_ptr<ReplayRecorder> recorder = recordFile.RecorderFor(world);
    bool failed = false;
    int code = RunDesktop(
        d, world, [&player](World&) { player.Begin(); }, &failed);
    world.Quit();
    recorder.reset();
    if (failed && code == 0) code = 2;
    return FinishRecording(recordFile, code);
}

}  // namespace

int RunGameApp(const CliOptions& o) {
    if (o.mode == CliOptions::Mode::Screenshot) {
        // A path that cannot take the file is a bad flag, found before any frame is drawn.
        if (std::string why; !CheckPngDestination(o.screenshotPath, why)) {
            std::fprintf(stderr, "skerrit: bad --screenshot value '%s': %s\n",
                         Engine::EscapedLine(o.screenshotPath, 120).c_str(), Engine::EscapedLine(why).c_str());
            return 2;
        }
        WorldOptions wo;
        wo.seed = o.seed;
        wo.width = o.width > 0 ? o.width : 1080;
        wo.height = o.height > 0 ? o.height : 1920;
        wo.storage = MakeStorage(o.storeDir, true);
        wo.ads = o.ads;
        World world(std::move(wo));
        ReplayFileWriter recordFile;
        if (!recordFile.OpenIfNamed(o.recordPath)) return 1;
        std::unique_ptr<ReplayRecorder> recorder = recordFile.RecorderFor(world);
        std::unique_ptr<BotDriver> bot;
        if (o.bot) bot = std::make_unique<BotDriver>(world, o.botSeed);
        world.LoadGame();
        TapPlayer taps(world, o.taps);  // any moment of play can be shown
        int frames = o.frames > 0 ? int(o.frames) : int(kScreenshotDefaultFrames);
        int code = RenderScreenshot(o.screenshotPath, frames, world, o.fontPath);
        if (code == 0)
            std::printf("wrote %s (%d frames)\n", Engine::EscapedLine(o.screenshotPath, 300).c_str(), frames);
        recorder.reset();  // the scene shown ends here
        return FinishRecording(recordFile, code);
    }

    // Whether the desktop can open the store page is asked while the display is looked for.
    auto storeOpens = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> storeAnswer = storeOpens->get_future().share();
    std::thread([storeOpens, check = PrepareOpenerCheck(GamePort::StorePage())] {
        storeOpens->set_value(DesktopCanOpen(check));
    }).detach();
    if (!DisplayAvailable()) {
        if (!o.replayPath.empty())
            std::fprintf(stderr,
                         "skerrit: no display found - playing the replay headless instead, as fast as it goes "
                         "(add --trace FILE to see every event)\n");
        else
            std::fprintf(stderr,
                         "skerrit: no display found - use 'skerrit --headless' or 'skerrit --screenshot "
                         "FILE.png'; running a short headless demo instead\n");
        return RunHeadlessInstead(o);
    }

    DesktopOptions d;
    if (o.width > 0) d.width = o.width;
    if (o.height > 0) d.height = o.height;
    d.fontPath = o.fontPath;
    std::string openerNote;
    if (const auto saves = o.storeDir.empty() ? Engine::DefaultDataDirectory(kAppName) : std::optional(o.storeDir)) {
        d.drawingNote = (std::filesystem::path(*saves) / "window-drawing").string();
        openerNote = (std::filesystem::path(*saves) / "store-opener").string();
    }
    Engine::Image icon = GamePort::Icon(64);
    d.icon = &icon;
    if (!o.replayPath.empty()) return PlayBack(o, d);
    WorldOptions wo;
    wo.seed = WindowSeed(o);  // a replay of the run records it
    wo.width = d.width;
    wo.height = d.height;
    // A flush with fsync can take a whole frame or more: the window saves on a thread. The
    // bot plays on saves of its own (in memory, unless --store names a folder): it would
    // spend the player's lives and diamonds.
    wo.storage = std::make_unique<Engine::ThreadedStorage>(MakeStorage(o.storeDir, o.bot));
    wo.ads = o.ads;
    // Where nothing opens it, "rate now" would lead nowhere: the prompt never shows. What the
    // last launch found is taken at once. Without it (a first launch) the check, xdg-mime, takes
    // tens of milliseconds: the first scene is not held for it but goes without the prompt
    // unless the answer is in, and the next scene takes the answer.
    const std::optional<bool> noted = ReadOpenerNote(openerNote);
    auto answered = [storeAnswer] {
        return storeAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    auto answer = [storeAnswer] {
        return storeAnswer.wait_for(std::chrono::seconds(2)) == std::future_status::ready && storeAnswer.get();
    };
    wo.storeOpens = noted.value_or(true);
    World world(std::move(wo));
    world.runtime().openLink = OpenWithDesktop;
    // Every scene is recorded: the last one and the best run are kept in replays/ by the saves
    // (not for the bot, whose saves are not the player's), and --record appends them all.
    ReplayRecorder recorder(world);
    ReplayFileWriter recordFile;
    if (!recordFile.OpenIfNamed(o.recordPath)) return 1;
    if (!o.recordPath.empty()) recordFile.Attach(recorder);
    std::unique_ptr<ReplayKeeper> keeper;
    // With no home folder, or a second copy on the same folder, the saves stay in memory, and
    // so do the replays: nothing of the copy that saves there is written over.
    const auto saves =
        o.storeDir.empty() ? Engine::DefaultDataDirectory(kAppName) : std::optional<std::string>(o.storeDir);
    std::map<std::string, std::vector<uint8_t>> inMemory;
    // The best run as it was last kept, for the share link.
    auto bestRun = std::make_shared<std::vector<uint8_t>>();
    d.shareLink = [bestRun] { return bestRun->empty() ? std::string() : ReplayLink(SKERRIT_PAGE_URL, *bestRun); };
    if (!o.bot || !o.storeDir.empty()) {
        if (const auto dir = ReplayFolderFor(world, saves)) {
            RemoveStaleReplayTemps(*dir);
            keeper = std::make_unique<ReplayKeeper>(
                world, recorder, [dir = *dir, bestRun](const std::string& name, const std::vector<uint8_t>& file) {
                    if (name == "best") *bestRun = file;
                    KeepReplayFile(dir, name, file);
                });
        } else {
            keeper = std::make_unique<ReplayKeeper>(
                world, recorder, [&inMemory, bestRun](const std::string& name, const std::vector<uint8_t>& file) {
                    if (name == "best") *bestRun = file;
                    inMemory[name] = file;
                });
        }
    }
    std::unique_ptr<BotDriver> bot;
    if (o.bot) bot = std::make_unique<BotDriver>(world, o.botSeed);
    int code = RunDesktop(d, world, [&](World& w) {
        const bool held = !noted && !answered();
        if (!noted) w.SetStoreOpens(!held && storeAnswer.get());
        w.LoadGame();
        if (held) w.SetStoreOpensFrom(answer);
    });
    world.Quit();  // closing the window quits: the game flushes its saves, the scene is kept
    // The note follows what this launch's check found, for the next launch.
    if (answered()) WriteOpenerNote(openerNote, storeAnswer.get());
    return FinishRecording(recordFile, code);
}

}  // namespace Corvala::Skerrit::App
