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
#include "app/core/ReplayFormat.h"
#include "app/core/ReplayPlayer.h"
#include "app/core/ReplayRecorder.h"
#include "app/core/Trace.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerManager.h"
#include "game/scene/MonetisationScene.h"
#include "game/shop/MaskIcon.h"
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

    explicit Player(WorldOptions o = {}) : host(std::move(o)) {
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
        {"--headless", "--script", path.string(), "--frames", std::to_string(frames), "--trace", trace.string()},
        error);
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

// The house ads tell what is true as they show: the banner's best is the HUD's, its mask is
// one still locked, shown in its own picture, and the card counts the masks left to unlock.
TEST(HouseAdWords, TellTheHudsBestAndTheMasksStillLockedAfterAPurchase) {
    Corvala::Engine::Log::SetEcho(false);
    HeadlessHost::Options o;
    o.ads = Fill::Fill;
    HeadlessHost host(std::move(o));
    host.store().WriteInt("SCORE_BEST", 4);
    host.store().WriteInt("DIAMOND", 500);
    host.LoadGame();
    host.StepSeconds(1);
    auto text = [&](const char* name) {
        for (const UiItem& item : host.world().UiItems())
            if (item.name == name && item.text) return *item.text;
        return std::string("(none)");
    };
    auto overlay = [&] {
        auto* o = host.scene().Find("AdBannerOverlay");
        auto* image = o ? o->Get<Corvala::Engine::UiImage>() : nullptr;
        return image && image->sprite && o->activeInTree() ? image->sprite->name : std::string("(none)");
    };
    // Turn 0 tells the best, turn 1 a mask, turn 2 the best again, every 6 s.
    EXPECT_EQ(text("AdBannerLine"), "best to beat: 4");
    EXPECT_EQ(text("BestScoreText"), "best: 4");
    host.StepSeconds(6);
    EXPECT_EQ(text("AdBannerLine"), "the eyes mask awaits");
    EXPECT_EQ(overlay(), "eyes");

    Corvala::Skerrit::MaskIcon* eyes = nullptr;
    for (auto* icon : host.scene().FindAll<Corvala::Skerrit::MaskIcon>(true))
        if (icon->object()->name == "MaskEyes") eyes = icon;
    ASSERT_TRUE(eyes);
    eyes->OnClicked();  // 50 diamonds
    host.Step(1);
    ASSERT_EQ(host.store().ReadInt("MaskEyes"), 1);
    EXPECT_EQ(text("AdBannerLine"), "the shades mask awaits");
    EXPECT_EQ(overlay(), "shades");

    // A run past the best: the banner's best follows the HUD's.
    auto* gm = host.scene().FindFirst<Corvala::Skerrit::GameManager>();
    host.TapLeft();
    host.Step(20);
    gm->AddPoint(9);
    host.StepSeconds(6);
    EXPECT_EQ(text("BestScoreText"), "best: " + std::to_string(gm->GetPoint()));
    EXPECT_EQ(text("AdBannerLine"), "best to beat: " + std::to_string(gm->GetPoint()));

    host.scene().FindFirst<Corvala::Skerrit::PlayerManager>()->LaunchGameOver();
    host.Step(3);
    EXPECT_EQ(text("AdLine"), "7 masks to unlock in the shop");
    Corvala::Engine::Log::SetEcho(true);
}

// The desktop's store page is its software centre's entry; where the desktop has nothing to
// open it with, the prompt never shows but the runs are still counted, and a replay of such a
// run plays without the prompt too.
// The prompt due, on a world whose scene has nothing to open the store with, each scene from
// the first recorded into `file`.
struct DueWithoutAStore {
    Player p{NoStore()};
    ReplayRecorder recorder{p.host.world()};
    explicit DueWithoutAStore(std::vector<uint8_t>& file) {
        recorder.sceneEnded = [&file](const std::vector<uint8_t>& b) { file.insert(file.end(), b.begin(), b.end()); };
        p.host.store().WriteInt("NUMOFLEVELPLAYED", 30);  // due
        p.host.world().RequestReload();                   // the recorded scene starts from the store above
        p.host.Step(5);
    }
    static WorldOptions NoStore() {
        WorldOptions o;
        o.storeOpens = false;
        return o;
    }
};

TEST(RatePromptRun, WithoutAStorePageTheDuePromptNeverShowsAndTheCountIsKept) {
    EXPECT_EQ(std::string(Corvala::Skerrit::StorePage()), "appstream:com.corvala.Skerrit");
    std::vector<uint8_t> file = ReplayFileHeader();
    {
        DueWithoutAStore due(file);
        Player& p = due.p;
        p.DieAtOnce();
        ASSERT_TRUE(p.StepUntil([&] { return p.Pressable("ButtonGameOverRestart"); }, 400));
        EXPECT_FALSE(p.Item("ButtonRateYes")->active);
        EXPECT_EQ(p.Stored("NUMOFLEVELPLAYED"), 30);
        p.Press("ButtonGameOverRestart");  // what the prompt's dim would have taken
        ASSERT_TRUE(p.StepUntil([&] { return p.host.world().sceneLoads() == 3; }, 200));
        EXPECT_TRUE(p.host.links().empty());
    }
    std::string error;
    auto replay = ParseReplay(file, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_GE(replay->scenes.size(), 1u);
    EXPECT_FALSE(replay->scenes.front().start.storeOpens);
    World world(ReplayPlayer::OptionsFor(*replay));
    ReplayPlayer player(world, *replay);
    player.Begin();
    while (!player.Done()) ASSERT_TRUE(player.Step(error)) << error;
    EXPECT_GE(world.sceneLoads(), 2) << "the restart under no prompt played back";
}

// A first launch does not wait for the desktop's answer: its first scene goes without the
// prompt, the next one asks the answer as it starts, and a replay of both plays them alike.
TEST(RatePromptRun, AnAnswerStillComingHoldsThePromptToTheNextScene) {
    std::vector<uint8_t> file = ReplayFileHeader();
    int asked = 0;
    {
        DueWithoutAStore due(file);
        Player& p = due.p;
        p.host.world().SetStoreOpensFrom([&asked] { return ++asked > 0; });
        EXPECT_EQ(asked, 0) << "asked only as a scene starts";
        p.DieAtOnce();
        ASSERT_TRUE(p.StepUntil([&] { return p.Pressable("ButtonGameOverRestart"); }, 400));
        EXPECT_FALSE(p.Item("ButtonRateYes")->active) << "the scene built without the answer";
        p.Press("ButtonGameOverRestart");
        ASSERT_TRUE(p.StepUntil([&] { return p.host.world().sceneLoads() == 3; }, 200));
        p.host.Step(5);
        EXPECT_EQ(asked, 1);
        p.DieAtOnce();
        ASSERT_TRUE(p.StepUntil([&] { return p.Pressable("ButtonRateYes"); }, 400)) << "the next scene asks";
        p.Press("ButtonRateYes");
        p.host.Step(90);
        EXPECT_EQ(p.host.links(), std::vector<std::string>{Corvala::Skerrit::StorePage()});
        p.Press("ButtonGameOverRestart");
        ASSERT_TRUE(p.StepUntil([&] { return p.host.world().sceneLoads() == 4; }, 200));
        EXPECT_EQ(asked, 1) << "the answer is taken once";
        EXPECT_TRUE(p.host.world().storeOpens());
    }
    std::string error;
    auto replay = ParseReplay(file, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_GE(replay->scenes.size(), 2u);
    EXPECT_FALSE(replay->scenes[0].start.storeOpens);
    EXPECT_TRUE(replay->scenes[1].start.storeOpens);
}
