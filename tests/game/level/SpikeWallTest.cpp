/*
 * Runs the spike wall in a small scene on a headless host, where the tests raise the game's static
 * events themselves, step whole frames and compare the wall's position before and after. Each test
 * builds a fresh host and scene, and the handles returned or filled in at load reach the wall, the
 * player, the camera and the row of spikes. Stillness is checked with exact equality, movement
 * against a formula or a lower bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/GameManager.h"
#include "game/level/PlatformLogic.h"
#include "game/support/ChaseScene.h"
#include "game/support/RaiseAsOwner.h"

using namespace Corvala::Skerrit;
using namespace Corvala::Skerrit::ChaseScene;
using Corvala::Engine::Vec3;
using Corvala::Skerrit::Testing::RaiseAsOwner;

namespace {
// Taken from the host, so the expected distances use the same frame length that Step advances by.
constexpr float kDt = App::HeadlessHost::kFrameTime;

Vec3 WallPos(const Handles& h) { return h.wall->transform()->position(); }
}  // namespace

TEST(SpikeWall, WaitsAtTheLeftEdgeUntilTheRunStarts) {
    App::HeadlessHost w;
    Options o;
    o.cameraPos = {4, 0, -10};
    Handles h = LoadAndStart(w, o);

    const Vec3 start = WallPos(h);
    // With the camera at x 4 the edge lies 10 * kAspect to its left, which shows that the wall is
    // placed from the camera and not from the world's origin.
    EXPECT_NEAR(start.x, 4 - 10 * kAspect, 1e-5f);
    EXPECT_FLOAT_EQ(start.y, 3);  // height and depth are the scene's
    EXPECT_FLOAT_EQ(start.z, 1);
    w.Step(30);
    EXPECT_EQ(WallPos(h), start);

    RaiseAsOwner(GameManager::OnGameStart);
    w.Step(1);
    EXPECT_GT(WallPos(h).x, start.x);
}

TEST(SpikeWall, BlockMeHoldsTheWallWhateverTheEvents) {
    App::HeadlessHost w;
    Options o;
    o.blockMe = true;
    Handles h = LoadAndStart(w, o);
    const Vec3 start = WallPos(h);

    RaiseAsOwner(GameManager::OnGameStart);
    RaiseAsOwner(PlayerManager::OnPlayerJumpStarted);
    w.Step(60);
    // The events did set the wall moving, so it is blockMe that holds it in place and not a missed
    // event.
    EXPECT_TRUE(h.wall->isMoving);
    EXPECT_EQ(WallPos(h), start);
}

TEST(SpikeWall, EveryPointRaiseAddsOneToTheSpeed) {
    App::HeadlessHost w;
    Handles h = LoadAndStart(w);
    EXPECT_FLOAT_EQ(h.wall->speed, 1);
    // The total passed along makes no difference: a 2-point landing counts like a 1-point one.
    for (int total : {0, 1, 3, 3}) RaiseAsOwner(GameManager::OnSetPoint, total);
    // Four raises take 1 to 5; adding up the totals passed along would have given 8.
    EXPECT_FLOAT_EQ(h.wall->speed, 5);
}

TEST(SpikeWall, SpeedIsTheGapPlusFivePlusOneHundredthOfSpeed) {
    struct Case {
        float cameraAngleZ;
        Vec3 along;  // the camera's right
    };
    // A camera rolled by 90 degrees has its right pointing up the world's y axis, so the wall's
    // advance shows in y instead of x.
    const Case cases[] = {{0, {1, 0, 0}}, {90, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraAngleZ);
        App::HeadlessHost w;
        Options o;
        o.cameraAngleZ = c.cameraAngleZ;
        Handles h = LoadAndStart(w, o);
        RaiseAsOwner(GameManager::OnGameStart);
        RaiseAsOwner(GameManager::OnSetPoint, 0);  // speed 2
        const Vec3 before = WallPos(h);
        const float playerY = -4;
        // Ten units to the right makes the gap 10. Only the x distance counts, even in the case
        // where the wall travels along y.
        h.player->transform()->SetPosition({before.x + 10, playerY, 0});

        w.Step(1);
        // Gap 10, plus 5, plus speed 2 / 100 gives 15.02 units a second, here for one frame.
        const float step = 15.02f * kDt;
        // The advance comes before the height lerp, so the expected height below starts from
        // moved.y and not from before.y.
        const Vec3 moved = before + c.along * step;
        const Vec3 after = WallPos(h);
        EXPECT_NEAR(after.x, moved.x, 1e-4f);
        // The height trails the player's by a frame's worth of lerp; depth is flattened.
        EXPECT_NEAR(after.y, moved.y + (playerY - moved.y) * kDt, 1e-4f);
        EXPECT_FLOAT_EQ(after.z, 0);
    }
}

TEST(SpikeWall, StopsAtGameOverAndWaitsAtTheEdgeForTheNextHop) {
    App::HeadlessHost w;
    Handles h = LoadAndStart(w);
    RaiseAsOwner(GameManager::OnGameStart);
    w.Step(20);
    RaiseAsOwner(GameManager::OnGameOverStarted);
    const Vec3 stopped = WallPos(h);
    // The wall must have left the edge clearly, or its return to the edge further down would prove
    // nothing.
    ASSERT_GT(stopped.x, LeftEdge(h) + 1);
    w.Step(30);
    EXPECT_EQ(WallPos(h), stopped);

    // The continue moves the camera on; the wall goes back to the edge of that view.
    h.camera->transform()->SetPosition({30, 0, -10});
    h.wall->Reposition();
    EXPECT_NEAR(WallPos(h).x, LeftEdge(h), 1e-5f);
    // Reposition changes x alone; the height stays where the wall stopped.
    EXPECT_FLOAT_EQ(WallPos(h).y, stopped.y);
    const Vec3 parked = WallPos(h);
    w.Step(30);
    EXPECT_EQ(WallPos(h), parked);

    // Reposition does not set the wall going again. The next jump does, without another
    // OnGameStart.
    RaiseAsOwner(PlayerManager::OnPlayerJumpStarted);
    w.Step(1);
    EXPECT_GT(WallPos(h).x, parked.x);
}

TEST(SpikeWall, BuildsARowOf201SpikesDrawnLowToHigh) {
    App::HeadlessHost w;
    Handles h = LoadAndStart(w);

    ASSERT_EQ(h.spikes->childCount(), 201);
    ASSERT_EQ(h.wall->l.size(), 201u);
    float lastY = -INFINITY;
    for (int i = 0; i < 201; ++i) {
        SCOPED_TRACE(i);
        auto* t = h.spikes->ChildAt(i);
        EXPECT_EQ(t, h.wall->l[size_t(i)].get());
        EXPECT_GT(t->position().y, lastY);
        lastY = t->position().y;
        auto* r = t->Get<Corvala::Engine::SpriteDrawer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->drawOrder, i + 5);
        // Clones wear the original's scale and turn; 0.0163 apart along the row.
        EXPECT_EQ(t->localScale(), h.spike->localScale());
        EXPECT_NEAR(t->localEuler().z, 45, 1e-3f);
        // Index 100 is the centre at 0, so the row runs from -1.63 at index 0 to 1.63 at index
        // 200.
        EXPECT_NEAR(t->localPosition().x, 0.0163f * float(i - 100), 1e-5f);
    }
    // The original sits in the middle of its clones.
    EXPECT_EQ(h.spikes->ChildAt(100), h.spike);
}

TEST(SpikeWall, RowJigglesBackAndForthByTwoThirdsOfASpacing) {
    App::HeadlessHost w;
    Handles h = LoadAndStart(w);
    const float j = 0.0163f / 3;
    float lo = INFINITY, hi = -INFINITY;
    for (int f = 0; f < 120; ++f) {
        w.Step(1);
        const float x = h.spikes->localPosition().x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // Frames sample the swing and can miss its exact peak, so the extremes may fall 5% short of j,
    // while the two checks below allow practically no overshoot.
    EXPECT_NEAR(lo, -j, 0.05f * j);
    EXPECT_NEAR(hi, j, 0.05f * j);
    EXPECT_GE(lo, -j - 1e-6f);
    EXPECT_LE(hi, j + 1e-6f);
}

TEST(SpikeWall, ContactFellsOnlyThePlatformItTouchesAndEndsTheRun) {
    App::HeadlessHost w;
    Handles h;
    PlatformLogic* touched = nullptr;
    PlatformLogic* clear = nullptr;
    const float edge = -10 * kAspect;
    // Built by hand instead of through LoadAndStart because the two platforms have to be created
    // in the same load as the wall.
    w.Load([&](Corvala::Engine::Scene& s) {
        Options o;
        o.wallPos = {edge, 0, 0};
        o.playerPos = {edge, -3, 0};  // inside the wall's trigger from the first frame
        Build(s, o, h);
        auto platform = [&](const char* name, Vec3 at) {
            auto* obj = s.CreateObject(name);
            obj->transform()->SetPosition(at);
            obj->Add<Corvala::Engine::BoxCollider>()->size = {2, 0.5f};
            return obj->Add<PlatformLogic>();
        };
        touched = platform("Touched", {edge, 2, 0});
        // Each platform is 2 wide, so this one spans edge + 5 to edge + 7, clear of the wall,
        // while the other is centred on it.
        clear = platform("Clear", {edge + 6, 2, 0});
    });
    w.Step(1);

    EXPECT_TRUE(h.player->isGameOver);
    w.Step(30);
    // A touched platform falls from its height of 2; the other has to keep that height exactly.
    EXPECT_LT(touched->transform()->position().y, 1.5f);
    EXPECT_FLOAT_EQ(clear->transform()->position().y, 2);
}
