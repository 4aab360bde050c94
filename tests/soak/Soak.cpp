// The soak: the bot plays the real game for a long stretch of game time, scene after scene in
// one process. After every scene load the pools and lists must stand as they did after the
// first (objects, platforms, tweens, routines, every event's subscribers), resident memory
// must stay flat once a whole scene has been played, and the bot must get through scenes at
// a player's pace. Run under the sanitizers, any report fails it too.
//   skerrit_soak [--minutes M] [--seed S] [--bot-seed B]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/core/GameManager.h"
#include "game/player/InputTouch.h"
#include "game/player/PlayerManager.h"
#include "game/port/GamePort.h"
#include "game/ui/CanvasManager.h"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MB, which resident
// memory counts: there the live heap, as the allocator counts it, is what must stay flat.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
constexpr bool kHeapFromAllocator = true;
#else
constexpr bool kHeapFromAllocator = false;
#endif

using namespace Corvala;
using Skerrit::App::BotDriver;
using Skerrit::App::HeadlessHost;

namespace {

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What must stay flat: resident memory, or the live heap under AddressSanitizer.
double WatchedMb() {
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    return ResidentMb();
#endif
}

int CountObjects(const Engine::SceneObject* o) {
    int n = 1;
    for (const auto& child : o->children()) n += CountObjects(child.get());
    return n;
}

// What must be the same right after every load.
struct Census {
    std::vector<std::pair<std::string, long long>> counts;
    std::string Diff(const Census& first) const {
        std::string out;
        for (size_t i = 0; i < counts.size() && i < first.counts.size(); ++i)
            if (counts[i].second != first.counts[i].second)
                out += " " + counts[i].first + " " + std::to_string(first.counts[i].second) + " -> " +
                       std::to_string(counts[i].second);
        return out;
    }
};

Census Take(HeadlessHost& host) {
    Census c;
    auto add = [&c](const char* name, long long n) { c.counts.emplace_back(name, n); };
    int objects = 0;
    for (const auto& root : host.scene().roots()) objects += CountObjects(root.get());
    const Skerrit::GameSnapshot g = Skerrit::GamePort::Snapshot(host.scene());
    add("objects", objects);
    add("active platforms", g.activePlatforms);
    add("platforms listed", long(g.platforms.size()));
    add("tweens", host.tweens().ActiveCount());
    add("routines", host.runtime().scheduler().activeRoutineCount());
    using GM = Skerrit::GameManager;
    using PM = Skerrit::PlayerManager;
    using IT = Skerrit::InputTouch;
    using CM = Skerrit::CanvasManager;
    add("OnGameStart", GM::OnGameStart.Count());
    add("OnGameOverStarted", GM::OnGameOverStarted.Count());
    add("OnGameOverEnded", GM::OnGameOverEnded.Count());
    add("OnSetPoint", GM::OnSetPoint.Count());
    add("OnSetDiamond", GM::OnSetDiamond.Count());
    add("OnSetLife", GM::OnSetLife.Count());
    add("OnPlayerJumpStarted", PM::OnPlayerJumpStarted.Count());
    add("OnPlayerJumpEnded", PM::OnPlayerJumpEnded.Count());
    // The decor that hears hops is a pool whose share on screen is drawn at random: count
    // what hears hops beyond the decor that is shown.
    long long decorShown = 0;
    for (auto* d : host.scene().FindAll<Skerrit::ParallaxSprite>())
        if (d->enabledAndActive()) ++decorShown;
    add("OnPlayerJump beyond the decor shown", PM::OnPlayerJump.Count() - decorShown);
    add("OnTouchLeft", IT::OnTouchLeft.Count());
    add("OnTouchRight", IT::OnTouchRight.Count());
    add("OnTouchScreen", IT::OnTouchScreen.Count());
    add("OnAnimationTransitionInStart", CM::OnAnimationTransitionInStart.Count());
    add("OnAnimationTransitionInEnd", CM::OnAnimationTransitionInEnd.Count());
    add("OnAnimationTransitionOutStart", CM::OnAnimationTransitionOutStart.Count());
    add("OnAnimationTransitionOutEnd", CM::OnAnimationTransitionOutEnd.Count());
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 10;
    unsigned long long seed = 1, botSeed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--minutes")
            minutes = std::atof(argv[i + 1]);
        else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--bot-seed")
            botSeed = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: skerrit_soak [--minutes M] [--seed S] [--bot-seed B]\n");
            return 2;
        }
    }
    if (!(minutes > 0)) {
        std::fprintf(stderr, "skerrit_soak: --minutes must be above 0\n");
        return 2;
    }
    Engine::Log::SetEcho(false);
    int errors = 0;
    auto fail = [&errors](const std::string& what) {
        ++errors;
        if (errors <= 20) std::fprintf(stderr, "soak: %s\n", what.c_str());
    };
    Engine::Log::AddSink([&](Engine::LogLevel level, std::string_view text) {
        if (level == Engine::LogLevel::Error) fail("error line: " + std::string(text));
    });

    const auto realStart = std::chrono::steady_clock::now();
    HeadlessHost::Options options;
    options.seed = seed;
    HeadlessHost host(std::move(options));
    BotDriver bot(host.world(), botSeed);
    host.LoadGame();
    host.Step(1);
    const Census first = Take(host);
    const double rssFirstLoad = ResidentMb();
    double watchedBaseline = 0, watchedMax = 0;

    const long long frames = (long long)(minutes * 60 * 60);
    long long scenesSeen = bot.scenesLoaded();
    double rssBaseline = 0, rssMax = 0;
    for (long long f = 1; f < frames; ++f) {
        host.Step(1);
        if (bot.scenesLoaded() == scenesSeen) continue;
        scenesSeen = bot.scenesLoaded();
        const Census now = Take(host);
        if (const std::string diff = now.Diff(first); !diff.empty())
            fail("scene " + std::to_string(scenesSeen) + " loaded with" + diff);
        // The first scene has been played through once: memory should hold from here.
        const double rss = ResidentMb(), watched = WatchedMb();
        if (scenesSeen == 2) rssBaseline = rss, watchedBaseline = watched;
        rssMax = std::max(rssMax, rss);
        watchedMax = std::max(watchedMax, watched);
    }
    const double rssEnd = ResidentMb();
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const double gameSeconds = host.runtime().time().gameTime;
    const auto& s = bot.bot().stats();
    std::printf(
        "soak: %.0f s of game time (%lld frames) in %.1f s: %lld scenes, %lld hops, %lld game overs, %lld continues, "
        "%lld restarts\nsoak: resident memory %.1f MB after the first load, %.1f MB after the second, %.1f MB at the "
        "end, %.1f MB at most\n",
        gameSeconds, host.runtime().time().frameCount, realSeconds, scenesSeen, s.hops, s.gameOvers, s.continues,
        s.restarts, rssFirstLoad, rssBaseline, rssEnd, rssMax);
    if (kHeapFromAllocator)
        std::printf("soak: live heap %.1f MB after the second load, %.1f MB at most\n", watchedBaseline, watchedMax);

    // A player's pace: a hundred scenes an hour of play.
    const double needed = 100.0 * gameSeconds / 3600.0;
    if (double(scenesSeen) < needed)
        fail("only " + std::to_string(scenesSeen) + " scenes; at least " + std::to_string(int(needed)) + " expected");
    if (s.continues == 0) fail("the bot never continued");
    if (s.stuck) fail(std::to_string(s.stuck) + " game-over screens took no press for half a minute");
    // Flat: after the second load nothing may grow by more than a few megabytes.
    constexpr double kSlackMb = 8;
    if (watchedBaseline > 0 && watchedMax > watchedBaseline + kSlackMb)
        fail(std::string(kHeapFromAllocator ? "the live heap" : "resident memory") + " grew from " +
             std::to_string(watchedBaseline) + " MB to " + std::to_string(watchedMax) + " MB");
    if (scenesSeen < 2) fail("the bot never got past the first scene");
    if (errors) std::fprintf(stderr, "soak: %d problems\n", errors);
    return errors ? 1 : 0;
}
