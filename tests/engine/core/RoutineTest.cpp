// Routine waits under time scale 0, nesting, and what stops a routine.
#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

// Routines that differ only in what they wait for, with counters as the visible trace of how far
// each has got. Tests start them on the component through StartRoutine and read the counters
// between steps.
class Runner : public Component {
public:
    int frames = 0, gameWaits = 0, realWaits = 0, inner = 0, after = 0;
    // Never ends by itself, so it suits the stop tests. It counts once when started and once per
    // step after that.
    Routine CountFrames() {
        for (;;) {
            ++frames;
            co_await NextFrame{};
        }
    }
    Routine GameSecond() {
        co_await WaitSeconds{1};
        ++gameWaits;
    }
    Routine RealSecond() {
        co_await WaitRealSeconds{1};
        ++realWaits;
    }
    Routine Inner() {
        co_await NextFrame{};
        ++inner;
        co_await NextFrame{};
        ++inner;
    }
    // Copies the inner count only when Inner has finished: 0 means Outer is still waiting, and 2
    // means Inner reached its end first.
    Routine Outer() {
        co_await Inner();
        after = inner;
    }
    Routine Nothing() { co_return; }
    // Nothing ends without waiting for a frame, so no await here should cost one. The count is
    // stored only after the last await.
    Routine ManyAtOnce(int n) {
        for (int i = 0; i < n; ++i) co_await Nothing();
        after = n;
    }
    // Builds a chain of depth + 1 routines in which only the innermost waits for a frame. Each
    // adds one as the chain unwinds, so Deep(2000) adds 2001.
    Routine Deep(int depth) {
        if (depth > 0)
            co_await Deep(depth - 1);
        else
            co_await NextFrame{};
        ++inner;
    }
};

struct RoutineTest : ::testing::Test {
    EngineHarness world;
    Runner* r = nullptr;
    void SetUp() override {
        world.Load([this](Scene& s) { r = s.CreateObject("r")->Add<Runner>(); });
    }
};

TEST_F(RoutineTest, TimeScaleZeroHoldsGameTimeWaitsOnly) {
    r->StartRoutine(r->CountFrames());
    EXPECT_EQ(r->frames, 1) << "the first stretch runs inside StartRoutine";
    r->StartRoutine(r->GameSecond());
    r->StartRoutine(r->RealSecond());
    Time::SetTimeScale(0);
    // Two seconds at 60 frames a second. The frame counter goes from 1 to 121 and the real-time
    // second passes, while the game-time second makes no progress.
    world.Step(120);
    EXPECT_EQ(r->frames, 121);
    EXPECT_EQ(r->realWaits, 1);
    EXPECT_EQ(r->gameWaits, 0);
    Time::SetTimeScale(1);
    // The game-time wait still has its full second to go: 59 steps leave it waiting and the 60th
    // ends it.
    world.Step(59);
    EXPECT_EQ(r->gameWaits, 0);
    world.Step(1);
    EXPECT_EQ(r->gameWaits, 1) << "one second of game time is 60 frames";
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    // Starting runs Outer into Inner, up to the first NextFrame. Step one brings the count to 1;
    // step two brings it to 2, ends Inner and resumes Outer within that same step.
    r->StartRoutine(r->Outer());
    world.Step();
    EXPECT_EQ(r->inner, 1);
    EXPECT_EQ(r->after, 0);
    world.Step();
    EXPECT_EQ(r->after, 2);
    EXPECT_EQ(world.runtime().scheduler().activeRoutineCount(), 0);
}

// Control passes between routines in the scheduler's loop, not on the stack: a long run of
// awaits that end at once, or a deep chain unwinding, finishes in one stretch.
TEST_F(RoutineTest, AwaitsThatEndAtOnceGoOnInTheSameStretch) {
    r->StartRoutine(r->ManyAtOnce(200000));
    // No Step has run yet, so all 200000 awaits finished inside StartRoutine.
    EXPECT_EQ(r->after, 200000);
    r->StartRoutine(r->Deep(2000));
    EXPECT_EQ(r->inner, 0);
    world.Step();
    EXPECT_EQ(r->inner, 2001);
    EXPECT_EQ(world.runtime().scheduler().activeRoutineCount(), 0);
}

TEST_F(RoutineTest, StopDeactivateAndDestroyEndRoutines) {
    struct Case {
        const char* how;
        void (*stop)(Runner*, Scene&);
    };
    const Case cases[] = {
        {"StopRoutines", [](Runner* x, Scene&) { x->StopRoutines(); }},
        {"deactivate", [](Runner* x, Scene&) { x->object()->SetOwnActive(false); }},
        {"destroy", [](Runner* x, Scene& s) { s.Destroy(x->object()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Runner* x = world.scene().CreateObject("x")->Add<Runner>();
        x->StartRoutine(x->CountFrames());
        world.Step(2);
        // One count from the start and two from the steps.
        ASSERT_EQ(x->frames, 3);
        int before = x->frames;
        c.stop(x, world.scene());
        world.Step(3);
        // A destroyed runner is gone after the steps, so x must not be read; the scheduler's count
        // is then the only evidence. The text is compared as a string because comparing the
        // pointers would not compare the words.
        if (std::string(c.how) != "destroy") {
            EXPECT_EQ(x->frames, before);
        }
        EXPECT_EQ(world.runtime().scheduler().activeRoutineCount(), 0);
    }
}

class Delayed : public Component {
public:
    int calls = 0;
    // Ties the name to the method, which is what lets CallLater reach it by string.
    Delayed() { DefineCallable("Ping", &Delayed::Ping); }
    void Ping() { ++calls; }
};

TEST_F(RoutineTest, DelayedCallByNameRunsOnGameTime) {
    Delayed* d = world.scene().CreateObject("d")->Add<Delayed>();
    d->CallLater("Ping", 2);
    EXPECT_TRUE(d->IsCallPending("Ping"));
    // Two seconds are 120 frames, so the call is still pending after 119 and runs on the next.
    world.Step(119);
    EXPECT_EQ(d->calls, 0);
    world.Step(1);
    EXPECT_EQ(d->calls, 1);
    d->CallLater("Ping", 0.5f);
    // The cancelled call would have been due after 30 frames; the 60 steps below go well past
    // that.
    d->CancelCallLater("Ping");
    world.Step(60);
    EXPECT_EQ(d->calls, 1);
}

}  // namespace

// Clocks add frame times in double: a wait of s seconds at 60 fps ends on frame 60 s, not
// one frame late, however long the game has already run.
TEST(RoutineClock, WaitsEndOnTheFrameTheirTimeIsReached) {
    struct Case {
        int warmFrames;
        float seconds;
        bool real;
        int endFrame;  // frames after the start
    };
    // The end frame is seconds times 60, so 0.2 s gives 12. As a float, 0.2 lies slightly above
    // the true value, which puts that wait close to a frame boundary. The 36000 warm frames are
    // ten minutes of play, enough for a drifting clock to show.
    const Case cases[] = {{0, 0.2f, true, 12},
                          {0, 0.2f, false, 12},
                          {7, 1.f, false, 60},
                          {3600, 0.2f, true, 12},
                          {36000, 2.f, false, 120}};
    for (const Case& c : cases) {
        struct Waiter : Component {
            // Stays -1 if the wait never ends, which makes the difference checked below negative
            // and so never equal to an end frame.
            int resumedAt = -1;
            Routine Wait(float s, bool real) {
                if (real)
                    co_await WaitRealSeconds{s};
                else
                    co_await WaitSeconds{s};
                resumedAt = int(Time::frameCount());
            }
        };
        EngineHarness world;
        Waiter* w = nullptr;
        world.Load([&](Scene& s) { w = s.CreateObject("w")->Add<Waiter>(); });
        world.Step(c.warmFrames);
        // The frame number is taken after the warm-up, so the check measures only frames since the
        // start of the wait.
        int start = int(Time::frameCount());
        w->StartRoutine(w->Wait(c.seconds, c.real));
        // Two frames more than needed, so a late wait still records its frame and the failure
        // shows by how much it missed.
        world.Step(c.endFrame + 2);
        EXPECT_EQ(w->resumedAt - start, c.endFrame) << c.seconds << " s after " << c.warmFrames << " frames";
    }
}
