// Replays: a recorded run plays again to the same trace, host events and uneven frames
// included; one scene replays alone from where it started; files that are damaged, cut short
// or from a newer format are refused with one line and exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "app/core/Bot.h"
#include "app/core/Cli.h"
#include "app/core/HeadlessHost.h"
#include "app/core/Replay.h"
#include "app/core/Trace.h"
#include "app/core/Version.h"
#include "app/web/WebHost.h"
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
        case 200: w.SetWindowSize(1600, 900); break;    // wide: the game in a column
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
    const std::string command = "timeout 60 " + std::string(SKERRIT_BINARY) + " " + args + " >'" + out.string() +
                                "' 2>'" + err.string() + "' </dev/null";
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
    ASSERT_EQ(
        Skerrit("--headless --bot --seed 3 --frames 2400 --trace " + a + " --record " + rec.string(), dir.Path()).code,
        0);
    const fs::path again = dir.Path() / "again.skr";
    ASSERT_EQ(
        Skerrit("--headless --replay " + rec.string() + " --trace " + b + " --record " + again.string(), dir.Path())
            .code,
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

    std::string newer = good, cut = good.substr(0, good.size() - 30), changed = good,
                junk =
                    "SKRP\x01"
                    "Z";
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

namespace {

// Replay files made by hand, byte by byte as docs/REPLAY.md gives them: a scene's start of
// the game's own, then whatever records a case needs.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& Var(uint64_t v) {
        for (; v >= 0x80; v >>= 7) b.push_back(uint8_t(v) | 0x80);
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& ZVar(int64_t v) { return Var((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    Bytes& F64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        return U64(u);
    }
    Bytes& Text(const std::string& s) {
        Var(s.size());
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Repeat(size_t n, const std::vector<uint8_t>& part) {
        for (size_t i = 0; i < n; ++i) b.insert(b.end(), part.begin(), part.end());
        return *this;
    }
};

struct StartShape {
    float timeScale = 1;
    size_t storeEntries = 0, touches = 0;
};

Bytes FileWithStart(const StartShape& s = {}) {
    Bytes f;
    f.b = ReplayFileHeader();
    f.U8('S').Text(Version()).Var(1).U64(0x853c49e6748fea9bULL).U64(0xda3e39cb94b95bdbULL).Var(0);
    f.F64(0).F64(0).F32(0).F32(0).F32(s.timeScale).Var(1080).Var(1920).U8(1).U8(0);
    f.Var(s.storeEntries);
    for (size_t i = 0; i < s.storeEntries; ++i) f.Text("k" + std::to_string(i)).U8(0).ZVar(1);
    f.Var(0);  // no pointer events waiting
    f.Var(s.touches);
    for (size_t i = 0; i < s.touches; ++i) f.ZVar(int64_t(i)).F32(10).F32(10).U8(2);
    return f;
}

Bytes End(Bytes f) {
    f.U8(0x81).Var(1).U64(0).U64(0).U64(0);
    return f;
}

}  // namespace

// Files no host can make, each refused at once with one line: wild numbers that would
// overflow the reader's sums, and counts that would cost gigabytes or minutes to take in.
TEST(ReplayTest, HostileFilesAreRefusedWithOneLineBeforeTheyCostMemoryOrTime) {
    struct Case {
        const char* name;
        Bytes file;
        const char* says;
    };
    std::vector<Case> cases;
    {  // a step change in microseconds near the largest number: the sum overflows
        Bytes f = FileWithStart();
        f.U8(0x60 | 0x10 | 0x08).ZVar(INT64_MAX);
        cases.push_back({"micros-overflow", End(f), "time step out of range"});
    }
    {
        Bytes f = FileWithStart();
        f.U8(0x60 | 0x10 | 0x08).ZVar(INT64_MIN);
        cases.push_back({"micros-underflow", End(f), "time step out of range"});
    }
    {  // a step change of the float's bits far beyond 32 bits
        Bytes f = FileWithStart();
        f.U8(0x60 | 0x10).ZVar(INT64_MIN + 5);
        cases.push_back({"bits-overflow", End(f), "time step out of range"});
    }
    {  // bits that make the step negative: no host measures one
        Bytes f = FileWithStart();
        f.U8(0x60 | 0x10).ZVar(int64_t(0x80000000u));
        cases.push_back({"negative-step", End(f), "negative time step"});
    }
    {  // thousands of one-byte events before one frame
        Bytes f = FileWithStart();
        f.U8(0x60 | 0x07).Var(kMaxFrameEvents + 1).Repeat(kMaxFrameEvents + 1, {3});
        cases.push_back({"frame-events", End(f), "more events before a frame"});
    }
    {  // as many trailing ones
        Bytes f = FileWithStart();
        f.U8(0x00 + 32).U8(0x82).Var(kMaxFrameEvents + 1).Repeat(kMaxFrameEvents + 1, {3});
        cases.push_back({"trailing-events", End(f), "more events before a frame"});
    }
    {  // many frames of the most events each: more than any run gives in all
        Bytes f = FileWithStart();
        std::vector<uint8_t> frame = {0x67, uint8_t(0x80 | (kMaxFrameEvents & 0x7f)), uint8_t(kMaxFrameEvents >> 7)};
        frame.insert(frame.end(), kMaxFrameEvents, 3);
        f.Repeat(size_t(kMaxReplayEvents / kMaxFrameEvents) + 1, frame);
        cases.push_back({"file-events", End(f), "more events than any run"});
    }
    cases.push_back({"fingers", End(FileWithStart({1, 0, size_t(Corvala::Engine::InputState::kMaxFingers) + 1})),
                     "more fingers held"});
    cases.push_back({"store", End(FileWithStart({1, kMaxSceneStoreEntries + 1, 0})), "more saved entries"});
    cases.push_back({"time-scale", End(FileWithStart({-1, 0, 0})), "time step out of range"});
    {  // packed: a small file that unpacks past the cap
        const std::vector<uint8_t> zeros(kMaxReplayBytes + 1, 0);
        Bytes f;
        f.b = DeflateReplay(zeros);
        cases.push_back({"inflating", f, "unpacks to more than any run"});
        // what a page unpacked itself and hands over plain
        Bytes plain = FileWithStart();
        plain.b.resize(kMaxReplayBytes + 1, 0x20);
        cases.push_back({"unpacked", plain, "larger than any run"});
    }
    for (Case& c : cases) {
        std::string error;
        std::optional<Replay> r = ParseReplay(c.file.b, error);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
    // The same start with a plain frame reads: the cases above fail on what they change.
    Bytes plain = FileWithStart({1, 3, 1});
    plain.U8(0x20).U8(0x80).Var(5);
    std::string error;
    EXPECT_TRUE(ParseReplay(End(plain).b, error)) << error;
}

namespace {

// A run with one long frame in it (a host held for 3 s: a page checking for an update, a
// window stopped), as a file.
std::vector<uint8_t> RunWithALongStep(float longStep) {
    HeadlessHost host;
    World& w = host.world();
    std::vector<uint8_t> file = ReplayFileHeader();
    ReplayRecorder recorder(w);
    recorder.sceneEnded = [&file](const std::vector<uint8_t>& block) {
        file.insert(file.end(), block.begin(), block.end());
    };
    w.LoadGame();
    for (int f = 1; f <= 120; ++f) {
        if (f == 30) w.PointerDown(1, w.HalfPoint(false));
        if (f == 31) w.PointerUp(1, w.HalfPoint(false));
        w.Frame(f == 60 ? longStep : 1.f / 60.f);
    }
    w.Quit();
    return file;
}

}  // namespace

// Played at its own pace, as the window and the page play, a replay reaches its end whatever
// the length of a recorded step.
TEST(ReplayTest, PlayingAtTheRecordingsPaceReachesTheEndPastALongStep) {
    for (float longStep : {0.3f, 3.f, 1e6f}) {
        std::string error;
        std::optional<Replay> replay = ParseReplay(RunWithALongStep(longStep), error);
        ASSERT_TRUE(replay) << error;
        HeadlessHost host(ReplayPlayer::OptionsFor(*replay));
        ReplayPlayer player(host.world(), *replay);
        player.Begin();
        int calls = 0;
        for (; calls < 60 * 20 && !player.Done(); ++calls)
            ASSERT_TRUE(player.PlayFor(1.0 / 60, 30, 0.25, error)) << error;
        EXPECT_TRUE(player.Done()) << "step " << longStep << ": at frame " << player.framesPlayed();
        EXPECT_EQ(player.framesPlayed(), 120);
        // About the real time the recording took as the game saw it (the runtime caps the step).
        EXPECT_LT(calls, 130) << "step " << longStep;
    }
}

namespace {

// A run made through the page's host as the page drives it (browser timestamps that jitter and
// stall, pointers, keys, hiding, resizes), recorded at the World's door; its file.
std::vector<uint8_t> RecordPageRun(uint64_t seed, int frames) {
    WorldOptions o;
    o.seed = seed;
    o.width = 390 * 3;
    o.height = 844 * 3;
    WebHost web(std::move(o));
    World& w = web.world();
    std::vector<uint8_t> file = ReplayFileHeader();
    ReplayRecorder recorder(w);
    recorder.sceneEnded = [&file](const std::vector<uint8_t>& b) { file.insert(file.end(), b.begin(), b.end()); };
    web.Start();
    std::mt19937_64 rng(seed);
    double now = 1000;
    for (int f = 1; f <= frames; ++f) {
        const int roll = int(rng() % 1000);
        const float x = float(rng() % 1170), y = float(rng() % 2532);
        if (roll < 40)
            web.Pointer(WebHost::PointerKind::Down, int(rng() % 3), x, y);
        else if (roll < 80)
            web.Pointer(WebHost::PointerKind::Up, int(rng() % 3), x, y);
        else if (roll < 90)
            web.Pointer(WebHost::PointerKind::Move, int(rng() % 3), x, y);
        else if (roll < 95)
            web.Pointer(WebHost::PointerKind::Cancel, int(rng() % 3), x, y);
        else if (roll < 110)
            web.Key(rng() % 2 ? HostKey::Left : HostKey::Right, true, false);
        else if (roll < 125)
            web.Key(rng() % 2 ? HostKey::Left : HostKey::Right, false, false);
        else if (roll < 128)
            web.Key(HostKey::Enter, true, false);
        else if (roll < 130)
            web.SetHidden(!web.hidden());
        else if (roll < 132)
            web.Resize(rng() % 2 ? 1920 : 1170, rng() % 2 ? 1080 : 2532);
        else if (roll < 133)
            w.RequestReload();  // a new scene, as a restart makes
        const double step = roll > 995 ? 3000 : roll > 985 ? 300 : 1000.0 / 60 + double(int(rng() % 9) - 4);
        web.Frame(now += step, -1);
    }
    if (web.hidden()) web.SetHidden(false);
    w.Quit();
    return file;
}

}  // namespace

// Whatever a host made, its recording plays back to the end check of every scene, the whole
// file and each scene alone: the headless host under the bot with uneven frames, and the page's
// host with jittery timestamps, stalls, taps, keys, hiding and resizes, over many seeds.
TEST(ReplayTest, EveryRecordingOfAnyHostPlaysBackToItsEndChecks) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.emplace_back("headless bot", RecordBotRun(4000).File());
    for (uint64_t seed = 1; seed <= 12; ++seed)
        files.emplace_back("page seed " + std::to_string(seed), RecordPageRun(seed, 2500));
    size_t scenes = 0;
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        std::string error;
        std::optional<Replay> replay = ParseReplay(file, error);
        ASSERT_TRUE(replay) << error;
        scenes += replay->scenes.size();
        Replayed(*replay, error);
        EXPECT_EQ(error, "");
        // Each scene alone, from where it began.
        for (const ReplayScene& scene : replay->scenes) {
            Replay one;
            one.scenes.push_back(scene);
            Replayed(one, error);
            EXPECT_EQ(error, "") << "a scene starting at frame " << scene.start.frame;
        }
    }
    EXPECT_GT(scenes, files.size() + 6) << "the runs restart now and then: scenes after loads are played too";
}
