// The headless command: traces that repeat byte for byte, the wall's catch, saves that
// carry over between runs, and command-line errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/core/Cli.h"
#include "app/core/HeadlessRun.h"
#include "app/core/Replay.h"
#include "app/core/World.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::TempDir;

namespace {

// Tests the command line and the runs it starts, inside the test process. Parse turns arguments
// into options, RunHeadless plays them and writes a trace with one JSON object per line, and Slurp
// and Lines read that file back for the checks. The trace's last line holds the state at the end
// under "final"; the lines before it carry the events and scene loads. The later tests stop at the
// parser, or take its seeds and taps into a World directly.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each line must be a whole JSON value: parse throws on a blank or cut-off line, which fails the
// calling test.
std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// For arguments that must be accepted. A refusal is recorded as a failure with the parser's
// message, and the test goes on with default options instead of reading an empty optional.
CliOptions Parse(std::vector<std::string> args) {
    std::string error;
    auto o = ParseCommandLine(args, error);
    EXPECT_TRUE(o.has_value()) << error;
    return o.value_or(CliOptions{});
}

TEST(HeadlessRunTest, TraceShowsTheFirstHopScoringAndRepeatsByteForByte) {
    TempDir dir;
    auto a = dir.Path() / "a.jsonl", b = dir.Path() / "b.jsonl";
    // Same seed, same tap, two files: only the path differs, so a byte of difference between the
    // traces comes from the run itself.
    for (auto& p : {a, b}) {
        CliOptions o =
            Parse({"--headless", "--seed", "5", "--frames", "600", "--tap", "20:left", "--trace", p.string()});
        ASSERT_EQ(RunHeadless(o), 0);
    }
    std::string ta = Slurp(a);
    EXPECT_EQ(ta, Slurp(b));
    auto lines = Lines(ta);
    int firstPoint = -1, started = -1, ended = -1;
    double startedTime = 0, endedTime = 0;
    for (auto& l : lines) {
        if (!l.contains("event")) continue;
        // The check on firstPoint keeps the first frame that reached one point; without it a later
        // report of the same score would move the number.
        if (l["event"] == "OnSetPoint" && l["args"][0] == 1 && firstPoint < 0) firstPoint = l["frame"];
        if (l["event"] == "OnGameOverStarted") started = l["frame"], startedTime = l["time"];
        if (l["event"] == "OnGameOverEnded") ended = l["frame"], endedTime = l["time"];
    }
    // Counting the tap's own frame, 20 through 27 are eight frames.
    EXPECT_EQ(firstPoint, 27) << "tap at 20, landing eight frames of tweens later";
    ASSERT_GT(started, firstPoint) << "the wall catches a player who stops";
    // At 60 frames a second, 61 frames last 61/60 = 1.01667 seconds, which is the 1 + 1/60
    // expected of the times on the next line.
    EXPECT_EQ(ended - started, 61);
    EXPECT_NEAR(endedTime - startedTime, 1 + 1.0 / 60, 1e-4);
    const auto& f = lines.back()["final"];
    EXPECT_EQ(f["points"], 1);
    EXPECT_EQ(f["store"]["SCORE"], 1);
    EXPECT_EQ(f["activePlatforms"], 50);
    EXPECT_EQ(f["platforms"].size(), 50u);
    for (const char* key :
         {"frame", "time", "player", "best", "last", "lives", "diamonds", "countSpawn", "wallX", "cameraHalfHeight"})
        EXPECT_TRUE(f.contains(key)) << key;
}

TEST(HeadlessRunTest, ATapOnTheRestartButtonsRectReloadsTheSceneAndTheTraceRepeats) {
    TempDir dir;
    // Plays one run of seed 3 with these taps and returns its trace's bytes. Each tap becomes its
    // own --tap pair, and each name gets its own file in dir.
    auto Run = [&](const std::string& name, std::vector<std::string> taps, const char* frames) {
        auto path = dir.Path() / name;
        std::vector<std::string> args = {"--headless", "--seed", "3", "--frames", frames, "--trace", path.string()};
        for (auto& t : taps) args.insert(args.end(), {"--tap", t});
        EXPECT_EQ(RunHeadless(Parse(args)), 0);
        return Slurp(path);
    };
    // One hop, then the wall: the game-over screen is up well before frame 400.
    auto before = Lines(Run("die.jsonl", {"20:left"}, "400")).back()["final"];
    EXPECT_EQ(before["scene"], 1);
    // Points into before, which owns a copy of the final object, so it stays valid after the
    // vector returned by Lines is gone.
    const nlohmann::json* restart = nullptr;
    for (const auto& item : before["ui"])
        if (item["name"] == "ButtonGameOverRestart") restart = &item;
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ((*restart)["active"], true);
    EXPECT_EQ((*restart)["clickable"], true);
    EXPECT_EQ((*restart)["opacity"], 1.0);
    // The rect is x, y, width, height, and the tap goes to its centre in frame 400. A rect of 400,
    // 900, 280, 120 would give "400:540.000000,960.000000".
    const auto& r = (*restart)["rect"];
    const std::string tap = "400:" + std::to_string(r[0].get<double>() + r[2].get<double>() / 2) + "," +
                            std::to_string(r[1].get<double>() + r[3].get<double>() / 2);

    // The seed and the first tap match those of the shorter run, so the button should lie where
    // that run reported it when the tap comes. Changing either here means changing it there too.
    const std::string a = Run("a.jsonl", {"20:left", tap, "600:left"}, "700");
    EXPECT_EQ(a, Run("b.jsonl", {"20:left", tap, "600:left"}, "700"));
    auto lines = Lines(a);
    std::vector<int> loads;
    int startsAfterReload = 0;
    for (const auto& l : lines) {
        // The final line is kept out so that it cannot pass for a scene load. Since loads grows
        // before the next check, starts are counted from the second load on.
        if (l.contains("scene") && !l.contains("final")) loads.push_back(l["count"]);
        if (loads.size() == 2 && l.contains("event") && l["event"] == "OnGameStart") ++startsAfterReload;
    }
    EXPECT_EQ(loads, (std::vector<int>{1, 2}));
    EXPECT_EQ(startsAfterReload, 1) << "the tap at 600 starts the new scene's run";
    const auto& f = lines.back()["final"];
    EXPECT_EQ(f["scene"], 2);
    EXPECT_EQ(f["store"]["GAMEOVER_COUNT"], 1);
    EXPECT_TRUE(f["store"]["BACKGROUND_COLOR"].is_string());
    EXPECT_EQ(f["last"], 1) << "the new scene remembers the run before the restart";
}

TEST(HeadlessRunTest, ARunWithAStoreLeavesItsSavesForTheNext) {
    TempDir dir;
    auto store = (dir.Path() / "store").string();
    auto trace = (dir.Path() / "t.jsonl").string();
    ASSERT_EQ(
        RunHeadless(Parse({"--headless", "--store", store, "--frames", "400", "--tap", "10:left", "--tap", "30:left"})),
        0);
    // Two frames without a tap give this run no score of its own, so a 2 in the trace must have
    // come through the store folder.
    ASSERT_EQ(RunHeadless(Parse({"--headless", "--store", store, "--frames", "2", "--trace", trace})), 0);
    auto lines = Lines(Slurp(trace));
    ASSERT_FALSE(lines.empty());
    const auto& f = lines.back()["final"];
    EXPECT_EQ(f["last"], 2) << "the previous run's score, read back from the file";
    EXPECT_EQ(f["best"], 2);
}

// Calls ParseCommandLine itself, since Parse would record each expected refusal as a failure. A
// case names only a fragment of the message, so the words around it may change.
TEST(CliTest, BadInputIsOneClearError) {
    struct Case {
        std::vector<std::string> args;
        const char* contains;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--headless", "--frames", "ten"}, "bad --frames value 'ten'"},
        {{"--headless", "--frames", "0"}, "bad --frames"},
        {{"--headless", "--size", "100"}, "bad --size value '100'"},
        {{"--headless", "--tap", "5:middle"}, "bad --tap value '5:middle'"},
        {{"--headless", "--seed"}, "--seed needs a value"},
        {{"--tap", "1:left"}, "go with --headless or --screenshot"},
        {{"--screenshot", "shot.png", "--trace", "-"}, "--trace goes with --headless"},
        {{"--headless", "--script", "/nonexistent/taps.txt"}, "cannot read tap script"},
        {{"--help", "--headless"}, "choose one mode"},
        // A flag where a value belongs is not the value: no folder "--headless", no file "--bot".
        {{"--store", "--headless"}, "--store needs a value"},
        {{"--headless", "--trace", "--bot"}, "--trace needs a value"},
        {{"--screenshot", "--bot"}, "--screenshot needs a value"},
        {{"--headless", "--store", ""}, "--store needs a value"},
        {{"--headless", "--bot=0"}, "--bot takes no value"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, error).has_value()) << c.contains;
        EXPECT_NE(error.find(c.contains), std::string::npos) << error;
        // The executable's tests expect one stderr line for a bad flag, so the message may not
        // hold a line break.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CliTest, ValuesFollowOrJoinTheirFlagAndNumbersAreDecimal) {
    struct Case {
        std::vector<std::string> args;
        unsigned long long seed;
        std::string trace;
    };
    // An empty trace means the flag was not given. A lone "-" is a value, unlike "--bot" after
    // --trace, which is refused.
    const Case cases[] = {
        {{"--headless", "--seed=7"}, 7, ""},
        {{"--headless", "--seed", "010"}, 10, ""},  // not octal
        {{"--headless", "--trace", "-", "--seed", "3"}, 3, "-"},
        {{"--headless", "--seed", "1", "--seed", "2"}, 2, ""},  // the last one counts
    };
    for (const auto& c : cases) {
        CliOptions o = Parse(c.args);
        // The label reads the second argument, so each case needs at least two.
        EXPECT_EQ(o.seed, c.seed) << c.args[1];
        EXPECT_EQ(o.tracePath, c.trace) << c.args[1];
    }
}

TEST(CliTest, EveryWindowLaunchWithoutASeedOpensOnAnotherStaircaseAndItsReplayKeepsIt) {
    const unsigned long long first = WindowSeed(Parse({})), second = WindowSeed(Parse({}));
    EXPECT_NE(first, second);
    EXPECT_EQ(WindowSeed(Parse({"--seed", "7"})), 7u);
    // 1 is also the default seed, so WindowSeed has to tell a seed that was asked for from one
    // left alone; the number by itself cannot show it.
    EXPECT_EQ(WindowSeed(Parse({"--seed", "1"})), 1u);
    EXPECT_EQ(Parse({"--headless"}).seed, 1u);  // headless runs and screenshots keep theirs

    // Two worlds of those seeds lay out different staircases, and a replay records the seed.
    std::vector<Corvala::Engine::Vec2> steps[2];
    for (int i = 0; i < 2; ++i) {
        WorldOptions wo;
        wo.seed = i == 0 ? first : second;
        World world(std::move(wo));
        // Made before LoadGame, so that it is already there when the scene starts.
        ReplayRecorder recorder(world);
        world.LoadGame();
        world.Frame(1.f / 60);
        for (const auto& p : world.Snapshot().game.platforms) steps[i].push_back(p.position);
        std::string error;
        auto replay = ParseReplay(recorder.SceneSoFar(), error);
        ASSERT_TRUE(replay) << error;
        EXPECT_EQ(replay->scenes.front().start.seed, i == 0 ? first : second);
    }
    // The positions are compared in order, so one step that lies elsewhere is enough to tell the
    // staircases apart.
    EXPECT_NE(steps[0], steps[1]);
}

TEST(CliTest, TapsFromFlagsAndScriptsAndHelpListsEveryFlag) {
    TempDir dir;
    auto script = dir.Path() / "taps.txt";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is parsed.
    std::ofstream(script) << "# warm-up\n10 left\n20 right  # long hop\n\n30 540 200\n";
    CliOptions o = Parse({"--headless", "--tap", "5:100,200", "--script", script.string()});
    // One tap from the flag and three from the script: the comment line and the blank line add
    // none, and the remark after "20 right" is dropped.
    ASSERT_EQ(o.taps.size(), 4u);
    EXPECT_EQ(o.taps[0].where, ScriptedTap::Where::Point);
    EXPECT_EQ(o.taps[2].where, ScriptedTap::Where::Right);
    EXPECT_EQ(o.taps[3].y, 200);
    World world;  // 1080 x 1920
    // This is the script's "10 left", which lands in the middle of the left half: 1080 / 4 = 270.
    TapPoint p = ResolveTap(o.taps[1], world);
    EXPECT_FLOAT_EQ(p.x, 270);
    std::ofstream(script) << "7 sideways\n";
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--headless", "--script", script.string()}, error));
    EXPECT_NE(error.find(":1:"), std::string::npos) << error;
    std::string help = HelpText();
    for (const char* flag : {"--headless", "--screenshot", "--help", "--version", "--seed", "--frames", "--size",
                             "--store", "--tap", "--script", "--trace", "--font"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
}

}  // namespace
