#include "app/core/HeadlessRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "app/core/ReplacingFile.h"
#include "app/core/Replay.h"
#include "app/core/Trace.h"
#include "app/core/Version.h"
#include "engine/core/Log.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

TapPoint ResolveTap(const ScriptedTap& t, const World& world) {
    if (t.where == ScriptedTap::Where::Point) return {t.x, t.y};
    const Engine::Vec2 p = world.HalfPoint(t.where == ScriptedTap::Where::Right);
    return {p.x, p.y};
}

int RunHeadless(const CliOptions& o, HeadlessResult* result) {
    // A replay brings the world it started in; a file that is not one is refused before anything runs.
    std::optional<Replay> replay;
    if (!o.replayPath.empty()) {
        std::string error;
        replay = ReadReplayFile(o.replayPath, error);
        if (!replay) {
            std::fprintf(stderr, "skerrit: %s\n", error.c_str());
            return 2;
        }
        if (replay->scenes.front().start.gameVersion != Version())
            std::fprintf(stderr,
                         "skerrit: the replay was recorded by skerrit %s, this is %s: it may play differently\n",
                         Engine::PrintableLine(replay->scenes.front().start.gameVersion, 40).c_str(), Version());
    }
    HeadlessHost::Options wo;
    if (replay) {
        wo = ReplayPlayer::OptionsFor(*replay);
    } else {
        wo.seed = o.seed;
        wo.width = o.width > 0 ? o.width : 1080;
        wo.height = o.height > 0 ? o.height : 1920;
        wo.ads = o.ads;
    }
    if (!o.storeDir.empty()) wo.storage = std::make_unique<Engine::FileStorage>(o.storeDir);
    // The trace lists every sound of the run at its end.
    if (!o.tracePath.empty()) wo.soundsKept = Engine::AudioMixer::kRecordLimit;
    long long frames = o.frames > 0 ? o.frames : kHeadlessDefaultFrames;
    ReplayFileWriter recordFile;
    if (!recordFile.OpenIfNamed(o.recordPath)) return 1;

    std::FILE* out = nullptr;
    // A trace file takes its name only once it is whole: a run that fails part way leaves
    // the older trace (or a save file named by mistake) as it was.
    ReplacingFile traceFile;
    if (!o.tracePath.empty()) {
        if (o.tracePath == "-") {
            out = stdout;
        } else {
            std::string why;
            if (!traceFile.Open(o.tracePath, why)) {
                std::fprintf(stderr, "skerrit: cannot write trace file %s (%s)\n",
                             Engine::EscapedLine(o.tracePath, 120).c_str(), Engine::EscapedLine(why).c_str());
                return 1;
            }
            out = traceFile.file();
        }
    }
    // The trace carries the log lines; keep stderr quiet while writing it to stdout.
    if (out == stdout) Engine::Log::SetEcho(false);
    // A host that speaks for the run (it asked for the result) leaves only warnings and errors
    // on stderr: the game's info lines are for the trace.
    bool shown = out != stdout;
    int quietSink = -1;
    if (result) {
        Engine::Log::SetEcho(false);
        quietSink = Engine::Log::AddSink([&shown](Engine::LogLevel level, std::string_view text) {
            if (shown && level >= Engine::LogLevel::Warning)
                std::fprintf(stderr, "[%s] %.*s\n", Engine::LogLevelName(level), int(text.size()), text.data());
        });
    }

    int code = 0;
    {
        // The store loads as the world is made, before a trace can listen: keep its lines
        // (a damaged file set aside, say) and give them to the trace once it is there.
        std::vector<Engine::LogLine> early;
        const int earlySink = Engine::Log::AddSink([&early](Engine::LogLevel level, std::string_view text) {
            early.push_back({level, std::string(text)});
        });
        HeadlessHost world(std::move(wo));
        Engine::Log::RemoveSink(earlySink);
        std::unique_ptr<Trace> trace;
        if (out) {
            trace = std::make_unique<Trace>(out, world.world());
            Engine::Log::SetEcho(false);  // already on stderr, when it echoes at all
            const bool wasShown = shown;
            shown = false;
            for (const auto& line : early) Engine::Log::Write(line.level, line.text);
            shown = wasShown;
            Engine::Log::SetEcho(out != stdout && !result);
        }
        std::unique_ptr<ReplayRecorder> recorder = recordFile.RecorderFor(world.world());
        std::unique_ptr<BotDriver> bot;
        if (o.bot) bot = std::make_unique<BotDriver>(world.world(), o.botSeed);
        if (replay) {
            ReplayPlayer player(world.world(), *replay);
            player.Begin();
            std::string error;
            while (!player.Done()) {
                const float dt = player.NextDt();
                if (!player.Step(error)) {
                    std::fprintf(stderr, "skerrit: %s\n", error.c_str());
                    code = 2;
                    break;
                }
                world.audio().Advance(std::min(dt, world.runtime().config().maxFrameTime));
            }
            frames = 0;  // the replay's frames were the run
        } else {
            world.LoadGame();
        }
        auto taps = o.taps;
        std::stable_sort(taps.begin(), taps.end(),
                         [](const ScriptedTap& a, const ScriptedTap& b) { return a.frame < b.frame; });
        size_t next = 0;
        for (long long f = 1; f <= frames; ++f) {
            while (next < taps.size() && taps[next].frame == f) {
                TapPoint p = ResolveTap(taps[next], world.world());
                world.TapAt({p.x, p.y});
                ++next;
            }
            world.Step(1);
            if (world.runtime().quitRequested()) break;
        }
        if (result) {
            const GameSnapshot game = world.world().Snapshot().game;
            *result = {world.runtime().time().frameCount, bool(replay), game.points, game.gameOver};
        }
        world.Quit();
        recorder.reset();
        if (trace) trace->WriteFinal();
        if (!out && !result) {
            // A replay's seed is the one it was recorded with.
            std::fprintf(stdout, "headless run: %lld frames, seed %llu\n", world.runtime().time().frameCount,
                         (unsigned long long)world.runtime().config().seed);
            if (bot) {
                const auto& b = bot->bot().stats();
                std::fprintf(stdout, "bot: %lld hops, %lld game overs, %lld continues, %lld restarts, %lld scenes\n",
                             b.hops, b.gameOvers, b.continues, b.restarts, bot->scenesLoaded());
            }
        }
        trace.reset();
        bot.reset();
    }
    if (quietSink >= 0) Engine::Log::RemoveSink(quietSink);
    Engine::Log::SetEcho(true);
    if (std::string error; !recordFile.Close(error)) {
        std::fprintf(stderr, "skerrit: %s\n", error.c_str());
        if (code == 0) code = 1;
    }
    // A trace that did not reach its file is a failed run, not a quiet success.
    if (out) {
        std::string why;
        bool written;
        if (out == stdout) {
            errno = 0;
            written = std::fflush(out) == 0 && !std::ferror(out);
            why = std::strerror(errno ? errno : EIO);
        } else {
            written = traceFile.Commit(why);
        }
        if (!written) {
            std::fprintf(stderr, "skerrit: cannot write the trace to %s: %s\n",
                         out == stdout ? "standard output" : Engine::EscapedLine(o.tracePath, 120).c_str(),
                         why.c_str());
            code = 1;
        }
    }
    return code;
}

int RunHeadlessInstead(const CliOptions& o) {
    CliOptions run = o;
    run.mode = CliOptions::Mode::Headless;
    if (o.replayPath.empty()) {
        if (run.frames < 0) run.frames = 300;
        for (long long f : {30LL, 60LL, 90LL, 120LL, 150LL}) run.taps.push_back({f, ScriptedTap::Where::Left, 0, 0});
    }
    HeadlessResult r;
    const int code = RunHeadless(run, &r);
    if (code != 0) return code;
    const std::string score = r.gameOver ? "the run ended at " + std::to_string(r.points) + " points"
                                         : std::to_string(r.points) + " points so far";
    if (r.replay)
        std::printf("replay played headless: %lld frames, %s\n", r.frames, score.c_str());
    else
        std::printf("headless demo: %zu taps in %lld frames (seed %llu), %s\n", run.taps.size(), r.frames, run.seed,
                    score.c_str());
    return code;
}

}  // namespace Corvala::Skerrit::App
