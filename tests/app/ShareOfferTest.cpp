// The host's "share" at a new best: where it shows at the shapes players use (never on a game
// button or label), when it does not show, and that the link it hands over plays back to the
// same score.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "app/core/ReplayCompression.h"
#include "app/core/ReplayFormat.h"
#include "app/core/ReplayKeeper.h"
#include "app/core/ReplayPlayer.h"
#include "app/core/ReplayRecorder.h"
#include "app/core/ShareOffer.h"
#include "engine/core/Log.h"

using namespace Corvala;
using namespace Corvala::Skerrit::App;

namespace {

struct Play {
    HeadlessHost host;
    ShareOffer offer{host.world()};

    explicit Play(int w, int h) : host(Options(w, h)) {
        Engine::Log::SetEcho(false);
        host.LoadGame();
        host.world().SetHoldWall(true);
        Step(30);
    }
    ~Play() { Engine::Log::SetEcho(true); }
    static WorldOptions Options(int w, int h) {
        WorldOptions o;
        o.width = w;
        o.height = h;
        return o;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            host.Step(1);
            offer.AfterFrame();
        }
    }
    bool StepAt(float dx) {
        const auto g = host.world().Snapshot().game;
        for (const auto& p : g.platforms)
            if (std::abs(p.position.x - (g.player->x + dx)) < 0.3f) return true;
        return false;
    }
    // `landings` safe hops, then one into a gap; then the game-over screen comes in.
    void HopsThenDie(int landings) {
        for (int i = 0; i < landings; ++i) {
            StepAt(3) ? host.TapLeft() : host.TapRight();
            Step(30);
        }
        for (int i = 0; i < 100 && StepAt(3) && StepAt(6); ++i) {
            host.TapLeft();
            Step(30);
        }
        !StepAt(3) ? host.TapLeft() : host.TapRight();
        Step(200);
    }
    void Restart() {
        for (const UiItem& item : host.world().UiItems())
            if (item.name == "ButtonGameOverRestart") host.TapAt(item.rect.center());
        Step(120);
    }
};

// More than touching: a band cut short of a button ends on its edge.
bool Covers(const Engine::Rect2& a, const Engine::Rect2& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

}  // namespace

TEST(ShareOffer, ANewBestsGameOverOffersItWhereNoGameButtonOrLabelLies) {
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{360, 640}, {540, 960}, {1080, 1920}, {1200, 1600}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Play run(w, h);
        EXPECT_FALSE(run.offer.rect()) << "nothing before the run ends";
        run.HopsThenDie(2);
        const auto g = run.host.world().Snapshot().game;
        ASSERT_TRUE(g.gameOver);
        ASSERT_EQ(g.points, run.host.store().ReadInt("SCORE_BEST"));
        ASSERT_TRUE(run.offer.rect()) << "a new best's game over";
        const Engine::Rect2 r = *run.offer.rect();
        const Engine::Rect2& c = run.host.world().column();
        EXPECT_TRUE(r.min.x >= c.min.x && r.max.x <= c.max.x && r.min.y >= 0 && r.max.y <= float(h));
        // The window's "link copied" goes in a band against the button, readable, on no game
        // button or label either.
        ASSERT_TRUE(run.offer.noteRect());
        const Engine::Rect2 n = *run.offer.noteRect();
        EXPECT_TRUE(n.min.y == r.max.y || n.max.y == r.min.y);
        for (const UiItem& item : run.host.world().UiItems()) {
            if (item.active && item.opacity > 0.01f && (item.clickable || item.text)) {
                EXPECT_FALSE(r.Overlaps(item.rect)) << item.name;
                EXPECT_FALSE(Covers(n, item.rect)) << "note on " << item.name;
            }
        }
        // Pressed, it takes the press; the game's own buttons stay where they were.
        EXPECT_TRUE(run.offer.Takes(r.center()));
        // A run that only equals or falls short of the best offers nothing.
        run.Restart();
        EXPECT_FALSE(run.offer.rect());
        run.HopsThenDie(0);
        EXPECT_TRUE(run.host.world().Snapshot().game.gameOver);
        EXPECT_FALSE(run.offer.rect()) << "no new best";
    }
}

// The link the window copies holds the run kept at the new best; unpacked and played, it ends
// on the same score and saves.
TEST(ShareOffer, TheLinkToTheBestRunPlaysBackToItsScore) {
    std::vector<uint8_t> best;
    int points = 0;
    std::vector<std::pair<std::string, std::variant<int, std::string>>> saved;
    {
        Play run(1080, 1920);
        ReplayRecorder recorder(run.host.world());
        ReplayKeeper keeper(run.host.world(), recorder,
                            [&best](const std::string& name, const std::vector<uint8_t>& f) {
                                if (name == "best") best = f;
                            });
        run.host.world().RequestReload();
        run.Step(30);
        run.HopsThenDie(3);
        ASSERT_TRUE(run.offer.rect());
        points = run.host.world().Snapshot().game.points;
        ASSERT_GT(points, 0);
    }
    ASSERT_FALSE(best.empty());
    const std::string link = ReplayLink("https://corvala.example/skerrit/", best);
    const std::string prefix = "https://corvala.example/skerrit/?replay#";
    ASSERT_EQ(link.rfind(prefix, 0), 0u);
    std::vector<uint8_t> packed;
    uint32_t bits = 0;
    int have = 0;
    for (char ch : link.substr(prefix.size())) {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        const size_t v = alphabet.find(ch);
        ASSERT_NE(v, std::string::npos) << "base64url only";
        bits = bits << 6 | uint32_t(v);
        if ((have += 6) >= 8) packed.push_back(uint8_t(bits >> (have -= 8)));
    }
    std::string error;
    auto file = InflateReplay(packed, error);
    ASSERT_TRUE(file) << error;
    auto replay = ParseReplay(*file, error);
    ASSERT_TRUE(replay) << error;
    World world(ReplayPlayer::OptionsFor(*replay));
    ReplayPlayer player(world, *replay);
    player.Begin();
    while (!player.Done()) ASSERT_TRUE(player.Step(error)) << error;
    EXPECT_EQ(world.Snapshot().game.points, points);
    EXPECT_EQ(world.store().ReadInt("SCORE_BEST"), points);
}

// The window's "link copied" band: under the button, cut short of what lies below (the house
// banner under "share" at 540x960), or over it where the room under it is scarcer.
TEST(ShareOffer, TheNoteGoesWhereItCoversNothing) {
    const Engine::Rect2 column{{0, 0}, {540, 960}}, button{{190, 778}, {350, 852}};  // 74 tall
    struct Case {
        const char* what;
        std::vector<Engine::Rect2> taken;
        float top, bottom;
    };
    const Case cases[] = {
        {"room under it", {}, 852, 852 + 74 * 0.8f},
        {"a banner 33 px under it", {{{30, 885}, {510, 960}}, {{150, 680}, {390, 752}}}, 852, 885},
        {"a banner 10 px under it, room over it",
         {{{30, 862}, {510, 960}}, {{150, 680}, {390, 710}}},
         778 - 74 * 0.8f,
         778},
        {"cramped both ways: the roomier", {{{30, 870}, {510, 960}}, {{150, 680}, {390, 770}}}, 852, 870},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Engine::Rect2 n = ShareOffer::NoteRect(column, button, c.taken);
        EXPECT_FLOAT_EQ(n.min.y, c.top);
        EXPECT_FLOAT_EQ(n.max.y, c.bottom);
        EXPECT_EQ(n.min.x, column.min.x);
        EXPECT_EQ(n.max.x, column.max.x);
        for (const Engine::Rect2& t : c.taken) EXPECT_FALSE(Covers(n, t));
    }
}
