/*
 * Checks how the camera sizes and places its view as the game goes on: the zoom that follows the
 * wall, the narrowing after a game over, the glide to a landing and the intro. Each test loads a
 * chase scene into a headless host, sets up distances or raises an event, steps frames and reads
 * back the camera. ZoomScene starts the scene first and only then sets the wall, the view size and
 * the zoom switch, so its tests begin from known numbers. The intro is raised through a disabled
 * CanvasManager, and canZoom shows which of its stages has been reached.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/support/ChaseScene.h"
#include "game/support/RaiseAsOwner.h"
#include "game/ui/CanvasManager.h"

using namespace Corvala::Skerrit;
using namespace Corvala::Skerrit::ChaseScene;
using Corvala::Engine::Vec3;
using Corvala::Skerrit::Testing::RaiseAsOwner;

namespace {
constexpr float kDt = App::HeadlessHost::kFrameTime;

// Camera at x = 0 with the wall `gap` units to its left, zoom switched on.
Handles ZoomScene(App::HeadlessHost& w, float gap, float halfHeight) {
    Options o;
    o.cameraManager = true;
    Handles h = LoadAndStart(w, o);
    h.wall->transform()->SetPosition({-gap, 0, 0});
    h.camera->halfHeight = halfHeight;
    // Switched on by hand, because canZoom is false after the start and these tests do not play
    // the intro.
    h.cameraManager->canZoom = true;
    return h;
}

// The intro is announced by the screen layer, as the opening wipe has it do. Only its raiser
// is wanted here: disabled, it starts no HUD of its own.
CanvasManager* AddCanvas(const Handles& h) {
    auto* c = h.camera->object()->Add<CanvasManager>();
    c->SetEnabled(false);
    return c;
}
}  // namespace

TEST(CameraZoom, ZoomIsOffUntilTheIntro) {
    App::HeadlessHost w;
    Options o;
    o.cameraManager = true;
    Handles h = LoadAndStart(w, o);
    EXPECT_FALSE(h.cameraManager->canZoom);
    // With the zoom on, a wall 10 units away would pull the view towards 20, so staying at 10
    // shows that not even the floor of 15 is applied yet.
    h.wall->transform()->SetPosition({-10, 0, 0});
    w.Step(30);
    EXPECT_FLOAT_EQ(h.camera->halfHeight, 10);
}

TEST(CameraZoom, AimsAtTwiceTheWallDistanceButNeverBelow15) {
    struct Case {
        float gap, from, target;
    };
    // Twice the gap, floored at 15: 10 gives 20, 5 gives 10 and so 15, 2 gives 4 and so 15. The
    // last row narrows from 30 to 24, a target above the floor.
    const Case cases[] = {{10, 15, 20}, {5, 18, 15}, {2, 15, 15}, {12, 30, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        App::HeadlessHost w;
        Handles h = ZoomScene(w, c.gap, c.from);
        EXPECT_NEAR(h.cameraManager->GetDistance(), 2 * c.gap, 1e-5f);
        w.StepSeconds(3);
        EXPECT_NEAR(h.camera->halfHeight, c.target, 1e-3f);
    }
}

TEST(CameraZoom, OneFrameWidensFastAndNarrowsSlowly) {
    struct Case {
        float gap, from, expected;
    };
    // Both rows start 5 units from a target of 20 or 15, and one frame covers that difference
    // times the rate times kDt. The rate is 10 when widening and 4 when narrowing.
    const Case cases[] = {
        {10, 15, 15 + 5 * 10 * kDt},  // about 15.83
        {5, 20, 20 - 5 * 4 * kDt},    // about 19.67
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        App::HeadlessHost w;
        Handles h = ZoomScene(w, c.gap, c.from);
        w.Step(1);
        EXPECT_NEAR(h.camera->halfHeight, c.expected, 1e-4f);
    }
    EXPECT_NEAR(15 + 5 * 10 * kDt, 15.83f, 0.01f);
    EXPECT_NEAR(20 - 5 * 4 * kDt, 19.67f, 0.01f);
}

TEST(CameraZoom, GameOverNarrowsTowards15UntilTheNextHop) {
    App::HeadlessHost w;
    Handles h = ZoomScene(w, 10, 20);  // the wall alone would hold it at 20
    RaiseAsOwner(GameManager::OnGameOverStarted);
    w.Step(1);
    // Game over replaces the wall's target of 20 with 15 and uses rate 2: 20 - 5 * 2 / 60 is about
    // 19.83.
    EXPECT_NEAR(h.camera->halfHeight, 20 - 5 * 2 * kDt, 1e-4f);
    w.StepSeconds(5);  // the slow game-over rate
    EXPECT_NEAR(h.camera->halfHeight, 15, 1e-3f);

    // The end of a jump hands the target back to the wall, still 10 units away, so the view
    // returns to 20.
    RaiseAsOwner(PlayerManager::OnPlayerJumpEnded);
    w.StepSeconds(2);
    EXPECT_NEAR(h.camera->halfHeight, 20, 1e-3f);

    RaiseAsOwner(GameManager::OnGameOverStarted);
    ASSERT_TRUE(h.cameraManager->isGameOver);
    // The start of a jump clears the game over as well, at once and without a frame in between.
    RaiseAsOwner(PlayerManager::OnPlayerJumpStarted);
    EXPECT_FALSE(h.cameraManager->isGameOver);
}

TEST(CameraZoom, BlockMeOnTheWallFreezesTheZoom) {
    App::HeadlessHost w;
    Handles h = ZoomScene(w, 10, 15);
    // Without the flag the first 30 frames would widen the view from 15 towards 20.
    h.wall->BLOCK_ME = true;
    w.Step(30);
    RaiseAsOwner(GameManager::OnGameOverStarted);
    w.Step(30);
    EXPECT_FLOAT_EQ(h.camera->halfHeight, 15);
}

TEST(CameraFollow, GlidesToThreeAndAHalfBelowTheLandingKeepingDepth) {
    App::HeadlessHost w;
    Options o;
    o.cameraManager = true;
    o.cameraPos = {1, 1, -10};
    Handles h = LoadAndStart(w, o);
    h.cameraManager->UpdatePos({0, 0, 0}, {6, 4, 7});
    w.Step(3);
    Vec3 mid = h.camera->transform()->position();
    EXPECT_GT(mid.x, 1);
    EXPECT_LT(mid.x, 6);
    EXPECT_FLOAT_EQ(mid.z, -10);
    w.StepSeconds(h.player->animTime);
    // x is the landing's 6, y is 4 - 3.5 = 0.5, and z keeps the camera's own -10 instead of the
    // landing's 7.
    EXPECT_EQ(h.camera->transform()->position(), Vec3(6, 0.5f, -10));
}

TEST(CameraIntro, SnapsToOneAfterAFifthOfASecondAndWidensBackWithinOne) {
    App::HeadlessHost w;
    Options o;
    o.cameraManager = true;
    o.playerPos = {0, 7, 0};
    o.halfHeight = 15;
    Handles h = LoadAndStart(w, o);
    h.wall->transform()->SetPosition({-10, 0, 0});
    CanvasManager* canvas = AddCanvas(h);

    canvas->_AnimationTransitionOutStart();
    // The move is immediate, before any frame runs: the player's y of 7 less 3.5.
    EXPECT_EQ(h.camera->transform()->position(), Vec3(0, 3.5f, -10));
    EXPECT_TRUE(h.cameraManager->canZoom);

    int frames = 0;
    float reached = 0;
    // The exact comparison works because the view is set to 1 in one go. The cap of 30 frames ends
    // the loop if that never happens, and reached keeps the last size before the snap.
    while (h.camera->halfHeight != 1 && frames < 30) {
        reached = h.camera->halfHeight;
        w.Step(1);
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 0.2f, 1.5f * kDt);
    EXPECT_GT(reached, 15);  // the zoom ran during the delay
    EXPECT_FALSE(h.cameraManager->canZoom);

    w.StepSeconds(0.5f);
    EXPECT_GT(h.camera->halfHeight, 1);
    EXPECT_LT(h.camera->halfHeight, reached);
    w.StepSeconds(0.55f);
    EXPECT_TRUE(h.cameraManager->canZoom);
    // The view widens back to the size it had before the snap, not to a fixed one. The tolerance
    // leaves room for the zoom, which is on again and heads for 20.
    EXPECT_NEAR(h.camera->halfHeight, reached, 0.5f);

    // Once per scene.
    h.camera->transform()->SetPosition({0, -20, -10});
    canvas->_AnimationTransitionOutStart();
    EXPECT_FLOAT_EQ(h.camera->transform()->position().y, -20);
}

TEST(CameraIntro, PausedGameKeepsItsZoomWhileTheDelayPasses) {
    App::HeadlessHost w;
    Options o;
    o.cameraManager = true;
    o.halfHeight = 15;
    Handles h = LoadAndStart(w, o);
    h.wall->transform()->SetPosition({-10, 0, 0});
    CanvasManager* canvas = AddCanvas(h);
    Corvala::Engine::Time::SetTimeScale(0);

    canvas->_AnimationTransitionOutStart();
    w.Step(10);
    EXPECT_FLOAT_EQ(h.camera->halfHeight, 15);
    // Ten frames are about 0.17 s, short of the 0.2 s delay; these further 0.2 s pass it although
    // game time stands still.
    w.StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(h.camera->halfHeight, 1);
    w.StepSeconds(2);
    EXPECT_FLOAT_EQ(h.camera->halfHeight, 1);  // the widening runs on game time
    EXPECT_FALSE(h.cameraManager->canZoom);
}
