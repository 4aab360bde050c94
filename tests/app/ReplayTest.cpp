// Replays: a recorded run plays again to the same trace, host events and uneven frames
// included; one scene replays alone from where it started; files that are damaged, cut short
// or from a newer format are refused with one line and exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/core/Bot.h"
#include "app/core/Cli.h"
#include "app/core/HeadlessHost.h"
#include "app/core/Replay.h"
#include "app/core/Trace.h"
#include "app/core/Version.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;
namespace Ads = Corvala::Engine::Ads;

namespace {

// Frame times as a display gives them: jitter, a stall, a frame of no time.
float UnevenDt(long long frame) {
    if (frame % 97 == 0) return 0.25f;  // capped by the runtime
    if (frame % 89 == 0) return 0;
    return 1.f / 60.f + float((frame * 7919) % 13 - 6) * 0.0007f;
}

// What a host does between frames now and then, besides the bot's taps.
void HostActs(World& w, long long frame) {
    switch (frame % 600) {
        case 100: w.FocusLost(); break;
        case 130: w.FocusGained(); break;
        case 200: w.SetWindowSize(1600, 900); break;  // wide: the game in a column
        case 260: w.SetAdFill(Ads::Fill::Fail); break;  // the bot closes no ad cards: no fill
        case 300: w.SetAdFill(Ads::Fill::None); break;
        case 400: w.SetWindowSize(1080, 1920); break;
        case 450: w.PointerMove(99, {5, 5}); break;  // a move of no finger held
        default: break;
    }
}

// Runs `play` on a world with a trace on; returns the trace's text.
template <class F>
std::string Traced(World& world, F play) {
    std::FILE* f = std::tmpfile();
    {
        Trace trace(f, world);
        play();
        world.Quit();
        trace.WriteFinal();
    }
    std::fflush(f);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    std::fclose(f);
    return text;
}

struct Recording {
    std::string trace;
    std::vector<std::vector<uint8_t>> blocks;  // one per scene
    std::vector<uint8_t> File() const {
        std::vector<uint8_t> out = ReplayFileHeader();
        for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

Recording RecordBotRun(long long frames) {
    WorldOptions o;
    o.seed = 11;
    HeadlessHost host(std::move(o));
    World& w = host.world();
    Recording rec;
    ReplayRecorder recorder(w);
    recorder.sceneEnded = [&rec](const std::vector<uint8_t>& block) { rec.blocks.push_back(block); };
    BotDriver bot(w, 4);
    rec.trace = Traced(w, [&] {
        w.LoadGame();
        for (long long f = 1; f <= frames; ++f) {
            HostActs(w, f);
            w.Frame(UnevenDt(f));
            w.mixer().Advance(std::min(UnevenDt(f), 0.1f));
        }
    });
    return rec;
}

std::string Replayed(const Replay& replay, std::string& error) {
    HeadlessHost host(ReplayPlayer::OptionsFor(replay));
    World& w = host.world();
    ReplayPlayer player(w, replay);
    return Traced(w, [&] {
        player.Begin();
        while (!player.Done()) {
            const float dt = player.NextDt();
            if (!player.Step(error)) return;
            w.mixer().Advance(std::min(dt, 0.1f));
        }
    });
}

}  // namespace

TEST(ReplayTest, ARecordedRunReplaysToTheSameTraceWithEveryHostEventAndUnevenFrame) {
    const Recording rec = RecordBotRun(9000);
    ASSERT_GE(rec.blocks.size(), 3u) << "the bot restarts now and then";
    std::string error;
    std::optional<Replay> replay = ParseReplay(rec.File(), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->frameCount(), 9000);
    const std::string again = Replayed(*replay, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(again, rec.trace);

    // One scene from the middle plays alone from where it began, to the same end.
    for (size_t i : {size_t(1), rec.blocks.size() - 1}) {
        std::vector<uint8_t> one = ReplayFileHeader();
        one.insert(one.end(), rec.blocks[i].begin(), rec.blocks[i].end());
        std::optional<Replay> alone = ParseReplay(one, error);
        ASSERT_TRUE(alone) << error;
        EXPECT_GT(alone->scenes.front().start.frame, 0);
        Replayed(*alone, error);
        EXPECT_EQ(error, "") << "scene " << i + 1;
    }
}

TEST(ReplayTest, EveryCutOfAFileIsRefusedOrAnEarlierSceneBoundary) {
    const Recording rec = RecordBotRun(1500);
    const std::vector<uint8_t> file = rec.File();
    std::string error;
    const size_t scenes = ParseReplay(file, error)->scenes.size();
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
        error.clear();
        std::optional<Replay> r = ParseReplay(cut, error);
        if (r) {
            EXPECT_LT(r->scenes.size(), scenes) << "cut at " << n;
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

namespace {

struct RunResult {
    int code = -1;
    std::vector<std::string> errLines;
};

RunResult Skerrit(const std::string& args, const fs::path& dir) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command = "timeout 60 " + std::string(SKERRIT_BINARY) + " " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadFile(err));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[warning]", 0) != 0) r.errLines.push_back(line);  // the ad layer's notes
    return r;
}

}  // namespace

TEST(ReplayTest, TheCommandLineRecordsAndReplaysToTheSameTraceAndRefusesBadFiles) {
    TempDir dir;
    const fs::path rec = dir.Path() / "run.skr";
    const std::string a = (dir.Path() / "a.jsonl").string(), b = (dir.Path() / "b.jsonl").string();
    ASSERT_EQ(Skerrit("--headless --bot --seed 3 --frames 2400 --trace " + a + " --record " + rec.string(), dir.Path()).code, 0);
    const fs::path again = dir.Path() / "again.skr";
    ASSERT_EQ(Skerrit("--headless --replay " + rec.string() + " --trace " + b + " --record " + again.string(), dir.Path()).code,
              0);
    EXPECT_EQ(ReadFile(b), ReadFile(a));
    EXPECT_EQ(ReadFile(again), ReadFile(rec)) << "a replay recorded again is the same file";

    const std::string good = ReadFile(rec);
    ASSERT_GT(good.size(), 200u);
    // The packed form the window keeps plays the same.
    const std::vector<uint8_t> packed = DeflateReplay(std::vector<uint8_t>(good.begin(), good.end()));
    ASSERT_FALSE(packed.empty());
    const fs::path packedPath = dir.Path() / "packed.skr";
    WriteFile(packedPath, std::string(packed.begin(), packed.end()));
    ASSERT_EQ(Skerrit("--headless --replay " + packedPath.string() + " --trace " + b, dir.Path()).code, 0);
    EXPECT_EQ(ReadFile(b), ReadFile(a));

    std::string newer = good, cut = good.substr(0, good.size() - 30), changed = good, junk = "SKRP\x01" "Z";
    const std::string packedCut(packed.begin(), packed.begin() + long(packed.size() / 2));
    newer[4] = 2;  // the format's number, right after the magic
    // Another random state to start from (after the magic, the format, the scene's tag, the
    // version text and the seed): the file reads, but the run comes out differently and the
    // end of the scene says so.
    changed[4 + 1 + 1 + 1 + std::string(Version()).size() + 1] ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"newer", newer, "newer than this game reads"},
        {"cut", cut, "truncated"},
        {"junk", junk, "damaged"},
        {"changed", changed, "came out differently"},
        {"empty", "", "empty"},
        {"text", "hello\n", "not a replay file"},
        {"packed-cut", packedCut, "truncated"},
    };
    for (const Case& c : cases) {
        const fs::path p = dir.Path() / (std::string(c.name) + ".skr");
        WriteFile(p, c.bytes);
        RunResult r = Skerrit("--headless --replay " + p.string() + " --trace " + b, dir.Path());
        EXPECT_EQ(r.code, 2) << c.name;
        ASSERT_EQ(r.errLines.size(), 1u) << c.name;
        EXPECT_NE(r.errLines[0].find(c.says), std::string::npos) << c.name << ": " << r.errLines[0];
    }
}

TEST(ReplayTest, AReplayBringsItsOwnInputSoFlagsThatWouldChangeItAreRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"--headless", "--replay", "r", "--tap", "1:left"}, {"--headless", "--replay", "r", "--bot"},
        {"--headless", "--replay", "r", "--seed", "2"},     {"--headless", "--replay", "r", "--size", "100x100"},
        {"--headless", "--replay", "r", "--store", "d"},    {"--headless", "--replay", "r", "--record", "r"},
        {"--screenshot", "s.png", "--replay", "r"},         {"--version", "--record", "r"},
    };
    for (const auto& args : refused) {
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, error)) << args[3];
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(ParseCommandLine({"--headless", "--replay", "r", "--trace", "-", "--record", "s"}, error)) << error;
    EXPECT_TRUE(ParseCommandLine({"--screenshot", "s.png", "--record", "r"}, error)) << error;
}
