// Ads and the rate prompt from the outside: the --ads flag, and a headless run of 31 game
// overs on one store, each a tap that dies at once and a restart by the button's rect, that
// shows the rate popup on the 31st; yes opens the store page. The same taps replayed by the
// command line leave the same store and links in the trace's final line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/Cli.h"
#include "app/core/HeadlessHost.h"
#include "app/core/HeadlessRun.h"
#include "app/core/Trace.h"
#include "engine/core/Log.h"
#include "game/scene/MonetisationScene.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Engine::Vec2;
using Corvala::Engine::Ads::Fill;
using Corvala::Testing::TempDir;

namespace {

// Plays the game by what it shows, writing down every tap as a line of a tap script.
struct Player {
    HeadlessHost host;
    std::vector<std::string> script;

    Player() {
        Corvala::Engine::Log::SetEcho(false);
        host.LoadGame();
        host.Step(5);
    }
    ~Player() { Corvala::Engine::Log::SetEcho(true); }

    void Tap(Vec2 p) {
        char line[64];
        std::snprintf(line, sizeof line, "%lld %.2f %.2f", host.runtime().time().frameCount + 1, p.x, p.y);
        script.push_back(line);
        host.TapAt(p);
    }
    std::optional<UiItem> Item(const std::string& name) {
        for (auto& item : host.world().UiItems())
            if (item.name == name) return item;
        return std::nullopt;
    }
    bool Pressable(const std::string& name) {
        auto item = Item(name);
        return item && item->active && item->clickable && item->opacity > 0.999f;
    }
    template <class Pred>
    bool StepUntil(Pred done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            host.Step(1);
        }
        return done();
    }
    static bool StepAt(const Corvala::Skerrit::GameSnapshot& g, float x, float y) {
        for (const auto& p : g.platforms)
            if (p.position.x == x && p.position.y == y) return true;
        return false;
    }
    // A hop onto nothing: short or long, whichever finds no step; a short hop on first when
    // both would land (the first gap may be a dozen steps up).
    void DieAtOnce() {
        for (int hop = 0; hop < 100; ++hop) {
            const auto g = host.world().Snapshot().game;
            const float x = g.player->x, y = g.player->y - 0.5f;
            const float w = float(host.runtime().screenWidth()), h = float(host.runtime().screenHeight());
            if (!StepAt(g, x + 3, y + 2)) return Tap({w * 0.25f, h * 0.5f});
            if (!StepAt(g, x + 6, y + 4)) return Tap({w * 0.75f, h * 0.5f});
            Tap({w * 0.25f, h * 0.5f});
            host.Step(20);
        }
        ADD_FAILURE() << "no gap in a hundred hops";
    }
    void Press(const std::string& name) {
        auto item = Item(name);
        ASSERT_TRUE(item) << name;
        Tap(item->rect.center());
        host.Step(2);
    }
    int Stored(const char* key) { return host.store().ReadInt(key, -100); }
};

}  // namespace

TEST(AdsFlag, TheWindowAndScreenshotsFillHeadlessRunsAndTheBotServeNone) {
    struct Case {
        std::vector<std::string> args;
        std::optional<Fill> fill;  // none: refused
    };
    const Case cases[] = {
        {{}, Fill::Fill},
        {{"--screenshot", "shot.png"}, Fill::Fill},
        {{"--headless"}, Fill::None},
        {{"--bot"}, Fill::None},
        {{"--headless", "--ads", "fill"}, Fill::Fill},
        {{"--bot", "--ads", "fail"}, Fill::Fail},
        {{"--ads", "none"}, Fill::None},
        {{"--ads", "sometimes"}, std::nullopt},
        {{"--ads"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = ParseCommandLine(c.args, error);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        ASSERT_EQ(o.has_value(), c.fill.has_value()) << error;
        if (o) {
            EXPECT_EQ(o->ads, *c.fill);
        }
    }
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--ads", "sometimes"}, error));
    EXPECT_NE(error.find("bad --ads value 'sometimes'"), std::string::npos) << error;
    EXPECT_NE(HelpText().find("--ads"), std::string::npos);
}

TEST(RatePromptRun, ThirtyOneGameOversOnOneStoreAskOnTheLastAndYesOpensTheStorePage) {
    std::vector<std::string> script;
    long long frames = 0;
    {
        Player p;
        for (int gameOver = 1; gameOver <= 31; ++gameOver) {
            SCOPED_TRACE(gameOver);
            p.DieAtOnce();
            ASSERT_TRUE(p.StepUntil([&] { return p.Pressable("ButtonGameOverRestart"); }, 400));
            if (gameOver < 31) {
                EXPECT_EQ(p.Stored("NUMOFLEVELPLAYED"), gameOver);
                EXPECT_FALSE(p.Item("ButtonRateYes")->active);
                const int loads = p.host.world().sceneLoads();
                p.Press("ButtonGameOverRestart");
                ASSERT_TRUE(p.StepUntil([&] { return p.host.world().sceneLoads() == loads + 1; }, 200));
                p.host.Step(2);
            }
        }
        EXPECT_EQ(p.Stored("NUMOFLEVELPLAYED"), 30) << "due: the count stays";
        ASSERT_TRUE(p.Pressable("ButtonRateYes")) << "the popup is up, its answers live";
        p.Press("ButtonRateYes");
        p.host.Step(90);
        EXPECT_EQ(p.Stored("NUMOFLEVELPLAYED"), -1);
        EXPECT_EQ(p.host.links(), std::vector<std::string>{Corvala::Skerrit::StorePage()});
        EXPECT_FALSE(p.Item("ButtonRateYes")->active);
        script = p.script;
        frames = p.host.runtime().time().frameCount;
    }

    // The command line, given the same taps, ends the same way; its final line says so. (One
    // world at a time: the game's class-wide events are shared by every world alive.)
    TempDir dir;
    const auto path = dir.Path() / "taps.txt", trace = dir.Path() / "trace.jsonl";
    {
        std::ofstream out(path);
        for (const auto& line : script) out << line << "\n";
    }
    std::string error;
    auto o = ParseCommandLine(
        {"--headless", "--script", path.string(), "--frames", std::to_string(frames), "--trace", trace.string()}, error);
    ASSERT_TRUE(o) << error;
    ASSERT_EQ(RunHeadless(*o), 0);
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    const auto f = nlohmann::json::parse(last)["final"];
    EXPECT_EQ(f["scene"], 31);
    EXPECT_EQ(f["store"]["NUMOFLEVELPLAYED"], -1);
    EXPECT_EQ(f["links"], nlohmann::json::array({Corvala::Skerrit::StorePage()}));
    EXPECT_EQ(f["ads"]["banner"], false) << "a headless run serves no ads unless asked";
    EXPECT_EQ(f["ads"]["interstitials"], 0);
    EXPECT_EQ(f["ads"]["dimPending"], false);
}
