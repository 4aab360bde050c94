// Touch phases across frames, window pixels into the screen, and the transform and Euler
// conventions.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Math.h"

using namespace Corvala::Engine;

TEST(InputTest, TouchPhasesAcrossFrames) {
    InputState in;
    in.PointerDown(7, {10, 20});
    in.BeginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.BeginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.PointerMove(7, {11, 20});
    in.PointerUp(7, {11, 20});
    in.BeginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.BeginFrame();
    EXPECT_TRUE(in.touches().empty());
    // Down and up inside one frame: the tap is still seen, then lifted the frame after.
    in.PointerDown(8, {1, 1});
    in.PointerUp(8, {1, 1});
    in.BeginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.BeginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
}

// A screen that is part of the window: window pixels come in, screen pixels go out, and a
// press beside the screen lands on its nearer side edge.
TEST(InputTest, WindowPixelsMoveIntoTheScreensArea) {
    struct Case {
        Vec2 window, screen;
    };
    const Case cases[] = {
        {{600, 300}, {45, 300}},        // inside
        {{100, 300}, {0, 300}},         // the left band
        {{1900, 50}, {810, 50}},        // the right band
        {{100, -1e6f}, {-455, -1e6f}},  // far above: left where it is, off every button
    };
    InputState in;
    in.SetScreenArea({{555, 0}, {1365, 1080}});
    int id = 0;
    for (const Case& c : cases) {
        in.PointerDown(++id, c.window);
        in.BeginFrame();
        ASSERT_EQ(in.touches().size(), 1u);
        EXPECT_EQ(in.touches()[0].position, c.screen) << c.window.x << "," << c.window.y;
        in.PointerUp(id, c.window);
        in.BeginFrame();
        in.BeginFrame();
    }
}

TEST(InputTest, EulerAnglesRoundTripAndReadInRange) {
    const Vec3 cases[] = {{0, 0, 270}, {0, 0, -90}, {30, 0, 0}, {0, 45, 0}, {10, 20, 30}, {0, 0, 720}};
    const Vec3 expect[] = {{0, 0, 270}, {0, 0, 270}, {30, 0, 0}, {0, 45, 0}, {10, 20, 30}, {0, 0, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Vec3 e = Quat::Euler(cases[i]).ToEuler();
        EXPECT_NEAR(e.x, expect[i].x, 1e-3f) << i;
        EXPECT_NEAR(e.y, expect[i].y, 1e-3f) << i;
        EXPECT_NEAR(e.z, expect[i].z, 1e-3f) << i;
    }
}

// A storm of fingers in one frame (a hostile replay or link): at most kMaxFingers are held,
// the rest and their lifts are not seen, and a lift frees room for the next finger.
TEST(InputTest, FingersHeldAreBoundedWhateverComesDownInAFrame) {
    InputState in;
    constexpr int kStorm = 200000;
    for (int id = 0; id < kStorm; ++id) in.PointerDown(id, {float(id % 500), 10});
    for (int id = 0; id < kStorm; ++id) in.PointerUp(id, {float(id % 500), 10});
    in.BeginFrame();
    ASSERT_EQ(in.touches().size(), size_t(InputState::kMaxFingers));
    for (int i = 0; i < InputState::kMaxFingers; ++i) EXPECT_EQ(in.touches()[size_t(i)].id, i);
    in.BeginFrame();  // the held ones lift now; the others' lifts find nothing
    for (const Touch& t : in.touches()) EXPECT_EQ(t.phase, TouchPhase::Ended);
    in.BeginFrame();
    EXPECT_TRUE(in.touches().empty());

    // Full, one lifts and another comes down in the same frame: it is seen.
    for (int id = 0; id < InputState::kMaxFingers; ++id) in.PointerDown(id, {1, 1});
    in.BeginFrame();
    in.PointerUp(0, {1, 1});
    in.PointerDown(99, {2, 2});
    in.PointerDown(100, {3, 3});  // one too many
    in.BeginFrame();
    ASSERT_EQ(in.touches().size(), size_t(InputState::kMaxFingers) + 1);  // the lifted one, Ended
    EXPECT_EQ(in.touches().back().id, 99);
}
