/*
 * Checks how the staircase of platforms is laid out, marked with stored scores, recycled from a
 * pool and given diamonds. A test seeds the host or fills its store first, then loads the scene,
 * since the layout and the markers are settled during that load; it then makes platforms fall and
 * steps past the two-second fall to see what was laid on top. Two counts run through the tests:
 * GetCount is the number of platforms in use, while countSpawn is the number of steps laid out,
 * gaps included. Active platforms are handled from the lowest to the highest, so front is the
 * bottom and back is the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/level/ObstacleDestroyer.h"
#include "game/support/LevelScene.h"

namespace Corvala::Skerrit {
namespace {

using App::HeadlessHost;
using namespace TestScene;

// A fixed seed makes a random layout repeatable, so a failing seed can be run again by its number.
HeadlessHost::Options Seeded(uint64_t seed) {
    HeadlessHost::Options o;
    o.seed = seed;
    return o;
}

// Counts markers over the whole staircase, so a test can tell that a marker is shown once and not
// merely that it is shown somewhere.
int ShownMarkers(const GameManager& gm, bool best) {
    int n = 0;
    for (auto* p : ActivePlatforms(gm))
        if ((best ? p->bestScore : p->lastScore)->ownActive()) ++n;
    return n;
}

// Runs each of its tests once per seed. Loading is a separate call and not part of the
// constructor, so that a test can still write scores to the store before the scene is built.
class StaircaseSeedTest : public ::testing::TestWithParam<uint64_t> {
protected:
    StaircaseSeedTest() : w(Seeded(GetParam())) {}
    void Load() {
        w.Load([&](Engine::Scene& s) { Build(s, h); });
    }
    HeadlessHost w;
    Handles h;
};

TEST_P(StaircaseSeedTest, InitialLayoutHasFiftyPlatformsAndNoDoubleGaps) {
    Load();
    EXPECT_EQ(h.gm->GetCount(), 50);
    EXPECT_EQ(h.gm->obstacleRectangleList.size(), 50u);  // the pool did not grow
    // Gaps count as steps too, so 50 platforms need at least 50 steps.
    EXPECT_GE(h.gm->countSpawn, 50);
    for (auto& r : h.gm->obstacleRectangleList) EXPECT_EQ(r->object()->parent(), h.gm->object());

    auto platforms = ActivePlatforms(*h.gm);
    ASSERT_EQ(platforms.size(), 50u);
    // The first five steps always hold platforms.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(StepIndex(platforms[size_t(i)]), i);
    for (size_t i = 1; i < platforms.size(); ++i) {
        Engine::Vec3 a = platforms[i - 1]->transform()->position();
        Engine::Vec3 b = platforms[i]->transform()->position();
        float dx = b.x - a.x;
        // Steps are 3 apart: 3 means neighbours, 6 means one step left empty, and a double gap
        // would show as 9.
        EXPECT_TRUE(std::fabs(dx - 3) < 1e-3f || std::fabs(dx - 6) < 1e-3f) << "step " << i << " dx " << dx;
        // Two up for every three across: a dx of 3 climbs 2 and a dx of 6 climbs 4.
        EXPECT_NEAR(b.y - a.y, dx * 2 / 3, 1e-3f);
        EXPECT_EQ(b.z, 0);
    }
    // The last step laid out holds the top platform.
    EXPECT_EQ(StepIndex(platforms.back()), h.gm->countSpawn - 1);
    EXPECT_NEAR(h.gm->lastPos.x, platforms.back()->transform()->position().x, 1e-3f);
}

TEST_P(StaircaseSeedTest, StoredScoresAlwaysGetTheirPlatformsAndMarkers) {
    // Both scores lie beyond the first five steps, where a step may be a gap. The stored scores
    // must force a platform there whatever the seed.
    Prefill(w, {{"SCORE", 27}, {"SCORE_BEST", 41}});
    Load();
    PlatformLogic* last = PlatformAtStep(*h.gm, 27);
    PlatformLogic* best = PlatformAtStep(*h.gm, 41);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(last->lastScore->ownActive());
    EXPECT_FALSE(last->bestScore->ownActive());
    EXPECT_TRUE(best->bestScore->ownActive());
    EXPECT_FALSE(best->lastScore->ownActive());
    EXPECT_EQ(ShownMarkers(*h.gm, true), 1);
    EXPECT_EQ(ShownMarkers(*h.gm, false), 1);
    EXPECT_EQ(h.gm->positionDisplayedLast, 27);
    EXPECT_EQ(h.gm->positionDisplayedBest, 41);
}

TEST_P(StaircaseSeedTest, NoDiamondOnAMultipleOfThirty) {
    Load();
    // Recycle enough platforms to lay out steps past 60 as well.
    for (int round = 0; round < 3; ++round) {
        for (auto* p : ActivePlatforms(*h.gm)) p->DoMove();
        // Longer than the two-second fall, so that every platform of the round has been replaced
        // before the next round starts.
        w.StepSeconds(2.1f);
        ASSERT_EQ(h.gm->GetCount(), 50);
    }
    // Fifty platforms at load and 50 a round come to 200, and gaps only raise the number of steps.
    ASSERT_GT(h.gm->countSpawn, 150);
    // The platforms active now were all laid in the last round, so the multiples met here are 150
    // and above.
    for (auto* p : ActivePlatforms(*h.gm))
        if (p->diamond->object()->ownActive()) {
            EXPECT_NE(StepIndex(p) % 30, 0) << "step " << StepIndex(p);
        }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StaircaseSeedTest, ::testing::Values(1, 2, 3, 7, 42, 99, 1234, 98765),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// Forty seeds of 50 platforms give 2000, so the diamonds must number more than 200 and fewer than
// 600. The wide band leaves room for chance around one in five.
TEST(StaircaseTest, DiamondsAppearOnAboutOnePlatformInFive) {
    int diamonds = 0, platforms = 0, onMultiples = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        HeadlessHost w(Seeded(seed));
        Handles h;
        w.Load([&](Engine::Scene& s) { Build(s, h); });
        for (auto* p : ActivePlatforms(*h.gm)) {
            ++platforms;
            if (p->diamond->object()->ownActive()) {
                ++diamonds;
                if (StepIndex(p) % 30 == 0) ++onMultiples;
            }
        }
    }
    EXPECT_EQ(onMultiples, 0);
    EXPECT_GT(diamonds, platforms / 10);
    EXPECT_LT(diamonds, platforms * 3 / 10);
}

// One pair of stored scores and the steps where their markers are expected. An absent score is
// kept apart from a stored 0 because the key is then not written at all.
struct MarkerCase {
    const char* name;
    std::optional<int> last, best;  // nullopt: never stored
    int bestStep;
    int lastStep;  // -1: no last marker anywhere
};
// Failures and --gtest_list_tests show the case's name, not its bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, MarksTheStoredScores) {
    const MarkerCase& c = GetParam();
    HeadlessHost w;
    if (c.last) w.store().WriteInt("SCORE", *c.last);
    if (c.best) w.store().WriteInt("SCORE_BEST", *c.best);
    Handles h;
    w.Load([&](Engine::Scene& s) { Build(s, h); });

    PlatformLogic* best = PlatformAtStep(*h.gm, c.bestStep);
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(best->bestScore->ownActive());
    EXPECT_EQ(ShownMarkers(*h.gm, true), 1);
    // No last marker is expected on a fresh install or when both scores are equal;
    // positionDisplayedLast then keeps -1.
    if (c.lastStep < 0) {
        EXPECT_EQ(ShownMarkers(*h.gm, false), 0);
        EXPECT_EQ(h.gm->positionDisplayedLast, -1);
    } else {
        PlatformLogic* last = PlatformAtStep(*h.gm, c.lastStep);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->lastScore->ownActive());
        EXPECT_EQ(ShownMarkers(*h.gm, false), 1);
    }
}

// A fresh install marks step 0 as the best. With 9 and 9, step 9 carries the best marker alone.
INSTANTIATE_TEST_SUITE_P(Cases, MarkerTest,
                         ::testing::Values(MarkerCase{"FreshInstall", std::nullopt, std::nullopt, 0, -1},
                                           MarkerCase{"LastSevenBestTwelve", 7, 12, 12, 7},
                                           MarkerCase{"LastEqualsBest", 9, 9, 9, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaircaseTest, MarkersAreNotShownAgainWhenTheCountRestarts) {
    HeadlessHost w;
    Prefill(w, {{"SCORE", 3}, {"SCORE_BEST", 6}});
    Handles h;
    w.Load([&](Engine::Scene& s) { Build(s, h); });
    w.TapLeft();
    w.Step();
    // The first tap starts the run and sets the step count back to 0, which makes steps 3 and 6
    // come round again.
    ASSERT_EQ(h.gm->countSpawn, 0);
    // The marked platforms fall away; the steps laid out after the start count from 0 again
    // and pass 3 and 6 without marking them a second time.
    for (int i = 0; i < 10; ++i) {
        // The lowest platform falls each time, so ten rounds clear the old marked steps and lay at
        // least ten new ones.
        ActivePlatforms(*h.gm).front()->DoMove();
        w.StepSeconds(2.1f);
    }
    ASSERT_GT(h.gm->countSpawn, 6);
    EXPECT_EQ(ShownMarkers(*h.gm, true), 0);
    EXPECT_EQ(ShownMarkers(*h.gm, false), 0);
    // These keep their values through the restart, on record that both markers have been shown.
    EXPECT_EQ(h.gm->positionDisplayedLast, 3);
    EXPECT_EQ(h.gm->positionDisplayedBest, 6);
}

// Notes the top and the bottom of a freshly loaded staircase before anything falls, so that the
// tests can measure what a fall changes.
class RecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.Load([&](Engine::Scene& s) { Build(s, h); });
        w.Step();
        top = ActivePlatforms(*h.gm).back()->transform()->position();
        bottom = ActivePlatforms(*h.gm).front();
        bottomStart = bottom->transform()->position();
    }
    HeadlessHost w;
    Handles h;
    Engine::Vec3 top, bottomStart;
    PlatformLogic* bottom = nullptr;
};

TEST_F(RecycleTest, AFallDropsTwoHalfHeightsThenAddsOnePlatformAtTheTop) {
    bottom->DoMove();
    w.Step(119);  // one frame short of the end of the two-second fall
    EXPECT_NEAR(bottom->transform()->position().y, bottomStart.y - 2 * kHalfHeight, 0.01f);
    EXPECT_EQ(bottom->transform()->position().x, bottomStart.x);
    EXPECT_EQ(h.gm->GetCount(), 50);

    // One frame ends the fall and one is to spare. The count reads 50 on both sides of it because
    // one platform leaves and one arrives.
    w.Step(2);
    EXPECT_EQ(h.gm->GetCount(), 50);
    // The fallen platform is used again, so the pool keeps its size.
    EXPECT_EQ(h.gm->obstacleRectangleList.size(), 50u);
    auto platforms = ActivePlatforms(*h.gm);
    float rise = platforms.back()->transform()->position().x - top.x;
    EXPECT_TRUE(std::fabs(rise - 3) < 1e-3f || std::fabs(rise - 6) < 1e-3f) << rise;
    // The fallen platform was the first free one in the pool, so it is the new top.
    EXPECT_EQ(platforms.back(), bottom);
}

TEST_F(RecycleTest, APooledPlatformComesBackWithoutMarkersOrDiamond) {
    bottom->ActivateDiamond();
    bottom->bestScore->SetOwnActive(true);
    bottom->col->SetEnabled(false);
    // Switching the object off and on stands in for a trip through the pool; it is this that
    // clears the diamond and the marker and enables the collider again.
    bottom->object()->SetOwnActive(false);
    bottom->object()->SetOwnActive(true);
    EXPECT_FALSE(bottom->diamond->object()->ownActive());
    EXPECT_FALSE(bottom->bestScore->ownActive());
    EXPECT_FALSE(bottom->lastScore->ownActive());
    EXPECT_TRUE(bottom->col->enabled());
}

TEST_F(RecycleTest, ADoubleFallRecyclesOnce) {
    bottom->DoMove();
    w.StepSeconds(0.5f);
    // The second call comes half a second into the first fall. That one ends at 2.0 s, while a
    // fall begun here would end at 2.5 s.
    bottom->DoMove();
    int countBefore = h.gm->countSpawn;
    w.StepSeconds(1.6f);  // the first fall has ended
    EXPECT_EQ(h.gm->GetCount(), 50);
    int added = h.gm->countSpawn - countBefore;
    // One platform takes one step, or two when a gap comes before it.
    EXPECT_TRUE(added == 1 || added == 2) << added;
    Engine::Vec3 newTop = ActivePlatforms(*h.gm).back()->transform()->position();

    w.StepSeconds(1.0f);  // past the end of the second fall
    // At 3.1 s the second fall would be over as well; an unchanged count shows that it did not
    // recycle the platform again.
    EXPECT_EQ(h.gm->countSpawn - countBefore, added);
    EXPECT_EQ(ActivePlatforms(*h.gm).back()->transform()->position(), newTop);
    // No tween may be left running on a platform that is already back in use.
    EXPECT_EQ(w.tweens().ActiveCount(), 0);
}

TEST_F(RecycleTest, DestroyerReturnsAPlatformWithoutATopUp) {
    int countBefore = h.gm->countSpawn;
    bottom->object()->Add<ObstacleDestroyer>();
    SceneObject* wall = w.scene().CreateObject("Wall");
    wall->transform()->SetPosition(bottomStart);
    // A trigger at the bottom platform's own position, so the two overlap on the next frame.
    wall->Add<Engine::BoxCollider>()->trigger = true;
    w.Step();
    EXPECT_FALSE(bottom->object()->ownActive());
    EXPECT_EQ(bottom->transform()->position(), (Engine::Vec3{0, 0, 0}));
    EXPECT_EQ(h.gm->GetCount(), 49);
    // The destroyer only puts the platform away; laying a new one is left to the end of a fall.
    EXPECT_EQ(h.gm->countSpawn, countBefore);

    // The next fall tops the staircase up to 50 again.
    ActivePlatforms(*h.gm).front()->DoMove();
    // With one platform already missing, this fall leaves 48 standing, so the top-up has to add
    // two.
    w.StepSeconds(2.05f);
    EXPECT_EQ(h.gm->GetCount(), 50);
}

class DiamondPickupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefill(w, {{"DIAMOND", 7}});
        w.Load([&](Engine::Scene& s) { Build(s, h); });
        w.Step();
        platform = ActivePlatforms(*h.gm)[1];
        platform->ActivateDiamond();
        gem = platform->diamond->object();
        // Drops whatever was logged during loading, so the tests see pickup events only.
        h.probe->log.clear();
    }
    HeadlessHost w;
    Handles h;
    PlatformLogic* platform = nullptr;
    SceneObject* gem = nullptr;
};

TEST_F(DiamondPickupTest, PlayerWithinATenthPicksItUp) {
    Engine::Vec3 at = gem->transform()->position();
    // At 0.15 the player is outside the reach of 0.1, so nothing may happen in three frames.
    h.player->transform()->SetPosition({at.x + 0.15f, at.y, 0});
    w.Step(3);
    EXPECT_TRUE(gem->ownActive());
    EXPECT_TRUE(h.probe->log.empty());

    // The offsets of 0.06 give a distance of about 0.085, inside 0.1; counting the depth of 5
    // would put the player far out of reach.
    h.player->transform()->SetPosition({at.x + 0.06f, at.y - 0.06f, 5});  // depth does not count
    w.Step();
    EXPECT_FALSE(gem->ownActive());
    EXPECT_EQ(OnDisk(w, "DIAMOND"), 8);
    EXPECT_EQ(h.probe->log, std::vector<std::string>{"diamond 8"});
    // The pickup raises the stored total and reports 8, but GetDiamond still returns the 7 from
    // the load. Read the new total from the store or the event.
    EXPECT_EQ(h.gm->GetDiamond(), 7);

    w.Step(3);  // hidden, so no second pickup
    EXPECT_EQ(h.probe->log.size(), 1u);
}

TEST(StaircaseTest, MissingTemplateIsReportedInsteadOfRecursingForever) {
    // Created before the host, so that an error logged during the load is captured too.
    Engine::LogCapture logs;
    HeadlessHost w;
    Handles h;
    w.Load([&](Engine::Scene& s) { Build(s, h, {.withTemplate = false}); });
    w.Step();
    EXPECT_EQ(h.gm->GetCount(), 0);
    EXPECT_TRUE(h.gm->obstacleRectangleList.empty());
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Error,
                              "GameManager: the platform template is missing or has no PlatformLogic"));
    h.gm->DoSpawn();  // a later top-up fails the same way
    EXPECT_EQ(h.gm->GetCount(), 0);
}

}  // namespace
}  // namespace Corvala::Skerrit
