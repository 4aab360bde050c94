// The bot: what it does for a given look at the game, and that it plays scene after scene
// of the real game the same way for the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"

using namespace Corvala;
using namespace Corvala::Skerrit::App;
using Kind = Bot::Move::Kind;

namespace {

// The block on the platform at the origin; the staircase as given.
Skerrit::GameSnapshot Standing(std::vector<Engine::Vec2> platforms) {
    Skerrit::GameSnapshot g;
    g.player = Engine::Vec2{0, 0.5f};
    g.wallX = -20;
    g.lives = 3;
    for (auto p : platforms) g.platforms.push_back({p});
    return g;
}

// Shows the bot the same look until it does something (or gives up after a minute).
Bot::Move FirstMove(Bot& bot, const Skerrit::GameSnapshot& g, const std::vector<BotButton>& buttons = {}) {
    for (int i = 0; i < 3600; ++i) {
        Bot::Move m = bot.Decide(g, buttons);
        if (m.kind != Kind::Wait) return m;
    }
    return {};
}

}  // namespace

TEST(Bot, ReadsTheStaircaseAndTheScreens) {
    const std::vector<BotButton> screen = {
        {"ButtonContinueWithLife", 100, 800, 400, 120, true},
        {"ButtonContinueWithDiamond", 100, 950, 400, 120, false},
        {"ButtonGameOverRestart", 300, 1300, 480, 140, true},
    };
    std::vector<BotButton> noContinue = screen;
    noContinue[0].enabled = false;
    std::vector<BotButton> nothingPressable = screen;
    for (auto& b : nothingPressable) b.enabled = false;
    std::vector<BotButton> prompt = screen;
    prompt.push_back({"ButtonRateLater", 200, 1100, 300, 100, true});

    struct Case {
        const char* name;
        Skerrit::GameSnapshot game;
        std::vector<BotButton> buttons;
        Kind kind;
        Engine::Vec2 at;
    };
    auto over = [](int lives, int diamonds) {
        Skerrit::GameSnapshot g = Standing({{3, 2}});
        g.gameOver = true;
        g.lives = lives;
        g.diamonds = diamonds;
        return g;
    };
    auto hopping = Standing({{3, 2}});
    hopping.hopping = true;
    const Case cases[] = {
        {"next step holds a platform: short hop", Standing({{3, 2}, {6, 4}}), {}, Kind::TapLeft, {}},
        {"next step empty: long hop", Standing({{6, 4}}), {}, Kind::TapRight, {}},
        {"mid-hop: waits", hopping, {}, Kind::Wait, {}},
        {"a life to pay: continues", over(1, 0), screen, Kind::TapAt, {300, 860}},
        {"continue not offered: restarts", over(1, 0), noContinue, Kind::TapAt, {540, 1370}},
        {"cannot pay: restarts", over(0, 99), screen, Kind::TapAt, {540, 1370}},
        {"no screens at all: reloads", over(3, 0), {}, Kind::Reload, {}},
        {"a prompt over the screen: later", over(1, 0), prompt, Kind::TapAt, {350, 1150}},
        {"a screen with nothing to press for half a minute: reloads", over(3, 0), nothingPressable, Kind::Reload, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bot bot(1);
        const Bot::Move m = FirstMove(bot, c.game, c.buttons);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_FLOAT_EQ(m.at.x, c.at.x);
        EXPECT_FLOAT_EQ(m.at.y, c.at.y);
    }
}

TEST(Bot, HurriesWhenTheWallIsClose) {
    // Far from the wall the bot takes its time between hops; with the wall at its heels it
    // hops at the first look after landing.
    auto landed = [](float wallX) {
        Skerrit::GameSnapshot g = Standing({{3, 2}});
        g.wallX = wallX;
        return g;
    };
    auto looksBeforeHop = [&](float wallX) {
        Bot bot(3);
        FirstMove(bot, landed(wallX));  // the opening and the first hop
        Skerrit::GameSnapshot mid = landed(wallX);
        mid.hopping = true;
        bot.Decide(mid);
        int looks = 1;
        while (bot.Decide(landed(wallX)).kind == Kind::Wait && looks < 1000) ++looks;
        return looks;
    };
    int slowest = 0;
    for (int i = 0; i < 5; ++i) slowest = std::max(slowest, looksBeforeHop(-100));
    EXPECT_GT(slowest, 1);
    EXPECT_EQ(looksBeforeHop(-2), 1);
}

// The real game, many scenes in one process: every game over ends in a continue or a restart
// through the screen's buttons, and the same seed plays the same game.
TEST(Bot, PlaysSceneAfterSceneTheSameWayForTheSameSeed) {
    Engine::Log::SetEcho(false);
    struct Result {
        long long scenes, frames;
        Bot::Stats stats;
        int points;
    };
    auto play = [](std::uint64_t seed) {
        HeadlessHost host;
        BotDriver driver(host.world(), seed);
        host.LoadGame();
        host.Step(7200);  // two minutes of play
        return Result{driver.scenesLoaded(), host.runtime().time().frameCount, driver.bot().stats(),
                      Skerrit::GamePort::Snapshot(host.scene()).points};
    };
    const Result a = play(5), b = play(5), c = play(6);
    Engine::Log::SetEcho(true);
    EXPECT_GE(a.scenes, 3);
    EXPECT_GT(a.stats.hops, 300);
    EXPECT_GT(a.stats.continues, 0) << "three lives to spend";
    EXPECT_GE(a.stats.restarts, a.scenes - 1) << "every new scene came from a restart";
    EXPECT_EQ(a.stats.hops, b.stats.hops);
    EXPECT_EQ(a.points, b.points);
    EXPECT_NE(a.stats.hops, c.stats.hops) << "another seed, another rhythm";
}

// The bot's glance sees what a snapshot shows, frame after frame, across game overs and
// scene loads: the same player, hop, counts and wall, and the same platforms under it.
TEST(Bot, TheGlanceSeesWhatASnapshotShows) {
    Engine::Log::SetEcho(false);
    HeadlessHost host;
    BotDriver driver(host.world(), 2);
    host.LoadGame();
    Skerrit::GameGlance glance(host.scene());
    for (int frame = 0; frame < 5000; ++frame) {
        host.Step(1);
        const Skerrit::GameSnapshot s = Skerrit::GamePort::Snapshot(host.scene()), g = glance.Read();
        ASSERT_EQ(g.player, s.player) << frame;
        ASSERT_EQ(g.hopping, s.hopping) << frame;
        ASSERT_EQ(g.gameOver, s.gameOver) << frame;
        ASSERT_EQ(g.wallX, s.wallX) << frame;
        ASSERT_EQ(std::make_tuple(g.points, g.best, g.last, g.lives, g.diamonds, g.activePlatforms, g.countSpawn),
                  std::make_tuple(s.points, s.best, s.last, s.lives, s.diamonds, s.activePlatforms, s.countSpawn))
            << frame;
        if (s.player) {
            for (const Engine::Vec2 d : {Engine::Vec2{3, 1.5f}, Engine::Vec2{6, 3.5f}, Engine::Vec2{0, -0.5f}}) {
                const Engine::Vec2 at = *s.player + d;
                bool shown = false;
                for (const auto& p : s.platforms)
                    shown = shown || (std::fabs(p.position.x - at.x) < 0.25f && std::fabs(p.position.y - at.y) < 0.25f);
                ASSERT_EQ(glance.PlatformAt(at, 0.25f), shown) << frame;
            }
        }
    }
    EXPECT_GE(driver.scenesLoaded(), 2);
    Engine::Log::SetEcho(true);
}
