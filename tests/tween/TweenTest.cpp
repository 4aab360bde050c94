#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "tween/Shortcuts.h"
#include "tween/Tween.h"

using namespace Corvala::Tweening;
using Corvala::Engine::Color;
using Corvala::Engine::Vec2;
using Corvala::Engine::Vec3;

TEST(Ease, KnownPoints) {
    struct Case {
        Ease ease;
        float t, overshoot, expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.25f, kDefaultOvershoot, 0.25f},
        {Ease::InQuad, 0.5f, kDefaultOvershoot, 0.25f},
        {Ease::OutQuad, 0.25f, kDefaultOvershoot, 0.4375f},
        {Ease::OutQuad, 0.5f, kDefaultOvershoot, 0.75f},
        {Ease::InBack, 0.5f, kDefaultOvershoot, -0.0876975f},  // dips below the start
        {Ease::OutBack, 0.5f, kDefaultOvershoot, 1.0876975f},  // overshoots the end
        {Ease::OutBack, 0.8f, kDefaultOvershoot, 1.0464506f},
        {Ease::InBack, 0.5f, 0.f, 0.125f},  // no overshoot: plain cubic
        {Ease::OutBack, 0.5f, 0.f, 0.875f},
        {Ease::OutBack, 0.5f, 3.f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ease " << static_cast<int>(c.ease) << " t " << c.t << " s " << c.overshoot);
        EXPECT_NEAR(Evaluate(c.ease, c.t, c.overshoot), c.expected, 1e-5f);
    }
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InBack, Ease::OutBack}) {
        EXPECT_NEAR(Evaluate(e, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(Evaluate(e, 1.f), 1.f, 1e-6f);
    }
}

class TweenTest : public ::testing::Test {
protected:
    TweenManager m;
    float x = 0, y = 0;
    int reads = 0;
    std::string log;

    Tween& ToX(float end, float duration) {
        return m.Animate(
            [this] {
                ++reads;
                return x;
            },
            [this](float v) { x = v; }, end, duration);
    }
    Tween& ToY(float end, float duration) {
        return m.Animate([this] { return y; }, [this](float v) { y = v; }, end, duration);
    }
    void Run(float dt) { m.Advance(dt, dt); }
};

TEST_F(TweenTest, DefaultIsOutQuadAndEndsExactlyThenCompletes) {
    TweenHandle h = ToX(10, 1)
                        .OnStep([this] { log += 'u' + std::to_string(static_cast<int>(x)); })
                        .OnDone([this] { log += "c"; })
                        .Handle();
    // Half of the duration under OutQuad is 0.75 of the way, so x is 7.5, and the cast to int logs
    // it as u7.
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 7.5f);
    EXPECT_TRUE(h.IsActive());
    // Total time is now 1.2 s for a 1 s tween. The excess must not carry x past 10, hence the
    // exact comparison.
    Run(0.7f);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(log, "u7u10c");  // setter, OnStep, then OnDone
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(m.ActiveCount(), 0);
    // A further step proves that a finished tween runs neither callback again.
    Run(1);
    EXPECT_EQ(log, "u7u10c");
}

TEST_F(TweenTest, StartValueIsReadAfterTheDelayAndLeftoverCarries) {
    ToX(10, 1).Delay(1).Ease(Ease::Linear);
    // Still inside the 1 s delay, so neither the getter nor the setter may have run.
    Run(0.5f);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(x, 0.f);
    x = 4;  // moved by something else while waiting
    // 1.25 s have passed: 1 s goes to the delay and the remaining 0.25 s already counts towards
    // the movement. From the new start of 4 that gives 4 + 6 * 0.25 = 5.5.
    Run(0.75f);
    EXPECT_EQ(reads, 1);
    EXPECT_FLOAT_EQ(x, 4 + 6 * 0.25f);
    Run(1);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(reads, 1);
}

TEST_F(TweenTest, ValueKindsInterpolateEveryComponent) {
    Vec2 p2{0, 0};
    Vec3 p3{1, 1, 1};
    Color c{0, 0, 0, 0};
    // The end points differ in sign and size per component, so a component that is skipped or
    // swapped shows up at the halfway check. For p3, 1 to 3, 1 to -1 and 1 to 5 give 2, 0 and 3.
    m.Animate([&] { return p2; }, [&](Vec2 v) { p2 = v; }, Vec2{4, -2}, 1).Ease(Ease::Linear);
    m.Animate([&] { return p3; }, [&](Vec3 v) { p3 = v; }, Vec3{3, -1, 5}, 1).Ease(Ease::Linear);
    m.Animate([&] { return c; }, [&](Color v) { c = v; }, Color{1, 0.5f, 0, 1}, 1).Ease(Ease::Linear);
    Run(0.5f);
    EXPECT_EQ(p2, (Vec2{2, -1}));
    EXPECT_EQ(p3, (Vec3{2, 0, 3}));
    EXPECT_EQ(c, (Color{0.5f, 0.25f, 0, 0.5f}));
    Run(1);
    EXPECT_EQ(c, (Color{1, 0.5f, 0, 1}));
}

TEST_F(TweenTest, StoppingNeverCompletes) {
    enum Mode { ByTarget, ByHandle, All };
    for (Mode mode : {ByTarget, ByHandle, All}) {
        SCOPED_TRACE(mode);
        TweenManager local;
        float a = 0, b = 0;
        bool aDone = false, bDone = false;
        const int targetA = 0, targetB = 0;
        TweenHandle ha = local.Animate([&] { return a; }, [&](float v) { a = v; }, 10, 1)
                             .Target(&targetA)
                             .OnDone([&] { aDone = true; })
                             .Handle();
        local.Animate([&] { return b; }, [&](float v) { b = v; }, 10, 1).Target(&targetB).OnDone([&] { bDone = true; });
        local.Advance(0.5f, 0.5f);
        const float frozen = a;
        if (mode == ByTarget) {
            EXPECT_EQ(local.Stop(nullptr), 0);  // untargeted is not a target
            EXPECT_EQ(local.Stop(&targetA), 1);
        }
        if (mode == ByHandle) {
            EXPECT_TRUE(ha.Stop());
        }
        if (mode == All) local.StopAll();
        EXPECT_FALSE(ha.IsActive());
        EXPECT_FALSE(ha.Stop());
        local.Advance(2, 2);
        EXPECT_EQ(a, frozen);
        EXPECT_FALSE(aDone);
        EXPECT_EQ(bDone, mode != All);
        EXPECT_EQ(local.ActiveCount(), 0);
    }
}

TEST_F(TweenTest, StopFromInsideCallbacks) {
    // A kills itself on its completing frame, then starts C; A kills B's target before B's turn.
    TweenHandle ha, hb, hc;
    Tween* cSlot = nullptr;
    Tween& a = ToX(10, 0.5f)
                   .OnStep([&] {
                       ha.Stop();
                       EXPECT_EQ(m.Stop(&log), 1);
                       Tween& c = ToY(5, 1);
                       cSlot = &c;
                       hc = c.Handle();
                   })
                   .OnDone([this] { log += "a"; });
    ha = a.Handle();
    hb = m.Animate([] { return 0.f; }, [this](float) { log += "b-set"; }, 1, 1)
             .Target(&log)
             .OnDone([this] { log += "b"; })
             .Handle();
    Run(1);
    EXPECT_EQ(x, 10.f);  // the setter ran before the kill
    EXPECT_EQ(log, "");
    EXPECT_NE(cSlot, &a);  // a dying slot is not reused inside the update
    EXPECT_FALSE(ha.IsActive());
    EXPECT_FALSE(hb.IsActive());
    EXPECT_TRUE(hc.IsActive());
    EXPECT_EQ(m.ActiveCount(), 1);

    // Stop-all from a completion callback, including the tween that is completing.
    m.StopAll();
    bool other = false;
    Tween* next = nullptr;
    ToY(1, 1).Delay(0.5f).OnStep([&] { other = true; });
    Tween& self = ToX(0, 0).OnDone([&] {
        m.StopAll();
        next = &ToY(1, 1);
    });
    Run(0.1f);
    EXPECT_NE(next, &self);
    EXPECT_EQ(m.ActiveCount(), 1);
    Run(1);
    EXPECT_FALSE(other);
}

TEST_F(TweenTest, CreationOrderAndTweensCreatedDuringUpdate) {
    // Slot reuse must not change the order: the last writer of a frame is the newest tween.
    auto logger = [this](char id) { return [this, id] { log += id; }; };
    // The first two last only 0.1 s, so the following Run ends them and frees their slots for d
    // and e. Were tweens run in slot order, d and e could come before c.
    ToX(1, 0.1f).OnStep(logger('a'));
    ToX(1, 0.1f).OnStep(logger('b'));
    ToX(1, 10).OnStep(logger('c'));
    Run(0.2f);
    log.clear();
    ToX(1, 10).OnStep(logger('d'));
    ToX(1, 10).OnStep(logger('e'));
    Run(0.1f);
    EXPECT_EQ(log, "cde");

    m.StopAll();
    y = 0;
    // Completes at the first update and starts the y tween from inside it.
    ToX(0, 0).OnDone([this] { ToY(10, 1).Ease(Ease::Linear); });
    Run(0.5f);
    EXPECT_EQ(y, 0.f);  // not advanced by the call that created it
    EXPECT_EQ(m.ActiveCount(), 1);
    Run(0.25f);
    EXPECT_FLOAT_EQ(y, 2.5f);  // the next call's full dt
}

TEST_F(TweenTest, Loops) {
    // Linear 0 -> 10 over 1 s; run to `at` in one step and in small steps.
    struct Case {
        int loops;
        RepeatMode type;
        float at, expected;
        bool done;
    };
    const Case cases[] = {
        {-1, RepeatMode::BackAndForth, 1.25f, 7.5f, false},
        {-1, RepeatMode::BackAndForth, 2.25f, 2.5f, false},
        {-1, RepeatMode::BackAndForth, 1001.75f, 2.5f, false},
        {-1, RepeatMode::Restart, 2.25f, 2.5f, false},
        {2, RepeatMode::BackAndForth, 5, 0, true},
        {3, RepeatMode::BackAndForth, 5, 10, true},
        {3, RepeatMode::Restart, 2.5f, 5, false},
        {2, RepeatMode::Restart, 2, 10, true},
        {0, RepeatMode::BackAndForth, 1, 10, true},
    };
    for (const Case& c : cases) {
        for (float step : {c.at, 0.125f}) {
            SCOPED_TRACE(::testing::Message() << "loops " << c.loops << " yoyo " << (c.type == RepeatMode::BackAndForth)
                                              << " at " << c.at << " step " << step);
            TweenManager local;
            float v = 0;
            bool done = false;
            TweenHandle h = local.Animate([&] { return v; }, [&](float n) { v = n; }, 10, 1)
                                .Ease(Ease::Linear)
                                .Repeat(c.loops, c.type)
                                .OnDone([&] { done = true; })
                                .Handle();
            for (float t = 0; t < c.at; t += step) local.Advance(step, step);
            EXPECT_NEAR(v, c.expected, 1e-3f);
            EXPECT_EQ(done, c.done);
            EXPECT_EQ(h.IsActive(), !c.done);
        }
    }
}

TEST_F(TweenTest, EndlessYoyoNeverCompletes) {
    bool done = false;
    ToX(10, 0.5f).Repeat(-1, RepeatMode::BackAndForth).OnDone([&] { done = true; });
    // Each bound starts at the opposite extreme, so the checks below pass only if x really travels
    // to both ends.
    float lo = 10, hi = 0;
    // 6000 frames of 1/60 s are 100 s, or about 200 passes of 0.5 s.
    for (int i = 0; i < 6000; ++i) {
        Run(1.f / 60);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(m.ActiveCount(), 1);
    EXPECT_LT(lo, 0.1f);
    EXPECT_GT(hi, 9.9f);
}

TEST_F(TweenTest, TimeScale) {
    // Real-time tweens and default delayed calls run while the game is paused.
    ToX(10, 1).RealTime(true);
    ToY(10, 1);
    int realCalls = 0, gameCalls = 0;
    m.After(1, [&] { ++realCalls; });
    m.After(
        1, [&] { ++gameCalls; }, false);
    m.Advance(0, 0.5f);
    EXPECT_FLOAT_EQ(x, 7.5f);
    EXPECT_EQ(y, 0.f);
    m.Advance(0, 0.5f);
    EXPECT_EQ(realCalls, 1);
    EXPECT_EQ(gameCalls, 0);
    m.Advance(0.5f, 0);
    EXPECT_EQ(gameCalls, 0);
    m.Advance(0.5f, 0);
    m.Advance(5, 5);
    EXPECT_EQ(realCalls, 1);
    EXPECT_EQ(gameCalls, 1);
    EXPECT_EQ(y, 10.f);

    // Negative time does not rewind.
    ToX(20, 1).Ease(Ease::Linear);
    m.Advance(0.5f, 0.5f);
    m.Advance(-0.25f, -0.25f);
    EXPECT_FLOAT_EQ(x, 15.f);
}

TEST_F(TweenTest, ZeroDurationCompletesAtFirstUpdateEvenWhenLooping) {
    // Passes of no length never use up any time, so an endless repeat of them could not end. The
    // tween instead makes one step to its end value and completes, even when the update adds no
    // time.
    ToX(10, 0).Repeat(-1, RepeatMode::BackAndForth).OnStep([this] { log += "u"; }).OnDone([this] { log += "c"; });
    m.Advance(0, 0);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(log, "uc");
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST(TweenShake, StaysWithinStrengthFadesAndEndsAtOrigin) {
    struct Case {
        Vec3 strength;  // reach expected per axis
        float uniform;  // passed as float strength when > 0
    };
    const Case cases[] = {{{0.5f, 0.25f, 0.1f}, 0}, {{0.3f, 0.3f, 0}, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniform);
        TweenManager m;
        Vec3 pos{1, 2, 3};
        auto get = [&] { return pos; };
        auto set = [&](Vec3 v) { pos = v; };
        bool done = false;
        Tween& tw = c.uniform > 0 ? m.Shake(get, set, 1, c.uniform) : m.Shake(get, set, 1, c.strength);
        tw.Delay(0.25f).OnDone([&] { done = true; });
        m.Advance(0.125f, 0.125f);
        pos = {5, 6, 7};  // the origin is where it is when the shake begins
        const Vec3 origin = pos;
        Vec3 reach, lateReach;
        for (int i = 0; i < 90 && !done; ++i) {
            m.Advance(1.f / 60, 1.f / 60);
            const Vec3 d = pos - origin;
            const Vec3 a{std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
            Vec3& r = i > 60 ? lateReach : reach;  // last ~0.2 s of the shake
            r = {std::max(r.x, a.x), std::max(r.y, a.y), std::max(r.z, a.z)};
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(pos, origin);
        const float eps = 1e-5f;
        EXPECT_LE(reach.x, c.strength.x + eps);
        EXPECT_LE(reach.y, c.strength.y + eps);
        EXPECT_LE(reach.z, c.strength.z + eps);
        EXPECT_GT(reach.x + reach.y, 0.5f * (c.strength.x + c.strength.y));  // it did shake
        EXPECT_LT(lateReach.x, 0.3f * c.strength.x);                         // and faded
        EXPECT_LT(lateReach.y, 0.3f * c.strength.y);
    }
}

// The shop's icon shake needs all four settings: vibrato turns the path that many times a
// second, randomness 0 sends it straight back through the origin each time, and without the
// fade it keeps its reach to the end.
TEST(TweenShake, VibratoRandomnessAndFadeShapeThePath) {
    struct Case {
        int vibrato;
        float randomness;
        bool fadeOut;
        int corners;      // turns of the path over the 1 s shake
        bool straight;    // every point on one line through the origin
        float lateReach;  // at least (no fade) or below (fade) this share of the strength
    };
    const Case cases[] = {
        {10, 90, true, 10, false, 0.3f},
        {30, 90, true, 30, false, 0.3f},
        {10, 0, true, 10, true, 0.3f},
        {10, 90, false, 10, false, 0.9f},
    };
    const float strength = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vibrato << " " << c.randomness << " " << c.fadeOut);
        TweenManager m;
        Vec3 pos, prev, dir;
        m.Shake([&] { return pos; }, [&](Vec3 v) { pos = v; }, 1, strength, c.vibrato, c.randomness, c.fadeOut);
        const int steps = 6600;  // 100 or more a leg
        int corners = 0;
        bool turning = false;
        float late = 0, offLine = 0;
        Vec2 line;
        for (int i = 0; i < steps; ++i) {
            m.Advance(1.f / steps, 1.f / steps);
            const Vec3 d = pos - prev;
            prev = pos;
            const float len = std::hypot(d.x, d.y);
            if (len > 0) {
                const Vec3 u = d * (1 / len);
                // Within a leg the direction holds; a run of changed steps is one turn.
                const bool turned = i > 0 && u.x * dir.x + u.y * dir.y < 0.9998f;
                if (turned && !turning) ++corners;
                turning = turned;
                dir = u;
            }
            const float r = std::hypot(pos.x, pos.y);
            if (r > 1 && line.x == 0 && line.y == 0) line = {pos.x / r, pos.y / r};
            offLine = std::max(offLine, std::fabs(pos.x * line.y - pos.y * line.x));
            if (i > steps * 8 / 10 && i < steps * 9 / 10) late = std::max(late, r);
        }
        EXPECT_EQ(corners, c.corners);
        if (c.straight) {
            EXPECT_LT(offLine, 1e-3f);
        } else {
            EXPECT_GT(offLine, 1.f);
        }
        if (c.fadeOut) {
            EXPECT_LT(late, c.lateReach * strength);
        } else {
            EXPECT_GT(late, c.lateReach * strength);
        }
        EXPECT_EQ(pos, Vec3{});
    }
}

TEST(TweenShake, RepeatsExactlyForTheSameRandomSource) {
    auto path = [](bool custom) {
        TweenManager m;
        if (custom) {
            std::uint32_t state = 7;
            // The lambda holds its own copy of state, so each call of path starts again from 7.
            m.SetRandom([state]() mutable {
                state = state * 1664525u + 1013904223u;
                // The shift leaves 24 bits, which a float holds exactly, and dividing by 2 to the
                // 24th gives a value from 0 up to but not including 1.
                return static_cast<float>(state >> 8) / 16777216.f;
            });
        }
        Vec3 pos;
        std::vector<Vec3> out;
        m.Shake([&] { return pos; }, [&](Vec3 v) { pos = v; }, 0.5f, 1.f);
        // 40 frames are about 0.67 s, so the recording also covers the rest after the 0.5 s shake.
        for (int i = 0; i < 40; ++i) {
            m.Advance(1.f / 60, 1.f / 60);
            out.push_back(pos);
        }
        return out;
    };
    // The default source has to start the same way in each new manager. The last of these checks
    // shows that SetRandom really changes the path.
    EXPECT_EQ(path(false), path(false));
    EXPECT_EQ(path(true), path(true));
    EXPECT_NE(path(false), path(true));
}

TEST_F(TweenTest, PooledSlotReuseIgnoresStaleHandles) {
    m.Reserve(8);
    Tween& first = ToX(10, 0.1f);
    const TweenHandle stale = first.Handle();
    // Ends the first tween and frees its slot, while stale still refers to it.
    Run(0.2f);
    EXPECT_FALSE(stale.IsActive());
    Tween& second = ToY(10, 1).Ease(Ease::Linear);
    // An ASSERT, because the checks that follow mean nothing unless the slot was really reused.
    ASSERT_EQ(&second, &first);  // same slot, new tween
    const TweenHandle fresh = second.Handle();
    EXPECT_FALSE(stale.IsActive());
    EXPECT_FALSE(stale.Stop());
    EXPECT_TRUE(fresh.IsActive());
    // y reaching the halfway value shows that the Stop through the old handle did not touch the
    // new tween.
    Run(0.5f);
    EXPECT_FLOAT_EQ(y, 5.f);
    EXPECT_FALSE(TweenHandle{}.IsActive());
}

// Stops scattered through a crowd bigger than the pool's chunks; reused slots run last.
TEST(TweenCrowd, StopsKeepTheRestInOrderAndReusedSlotsRunLast) {
    TweenManager m;
    constexpr int kCount = 600;
    std::vector<float> values(kCount + 10, 0.f);
    std::vector<int> order;
    std::vector<TweenHandle> handles;
    auto start = [&](int i) {
        // Tween i ends at i + 1, so its value at half time identifies it, and the setter records
        // the order in which tweens run.
        return m
            .Animate([] { return 0.f; },
                     [&, i](float v) {
                         values[static_cast<std::size_t>(i)] = v;
                         order.push_back(i);
                     },
                     static_cast<float>(i + 1), 1)
            .Ease(Ease::Linear)
            .Handle();
    };
    for (int i = 0; i < kCount; ++i) handles.push_back(start(i));
    // Ends 200 of the 600, each third one from 0 to 597, which leaves gaps all through the order.
    for (int i = 0; i < kCount; i += 3) EXPECT_TRUE(handles[static_cast<std::size_t>(i)].Stop());
    EXPECT_EQ(m.ActiveCount(), kCount - kCount / 3);
    for (int i = kCount; i < kCount + 10; ++i) handles.push_back(start(i));  // into freed slots
    m.Advance(0.5f, 0.5f);
    std::vector<int> expected;
    // Expected order is plain creation order without the stopped ones, so 600 to 609 come last
    // although they sit in slots freed earlier. The comparison of values can be exact because
    // halves of these small whole numbers fit a float.
    for (int i = 0; i < kCount + 10; ++i) {
        const bool stopped = i < kCount && i % 3 == 0;
        SCOPED_TRACE(i);
        EXPECT_EQ(values[static_cast<std::size_t>(i)], stopped ? 0.f : 0.5f * static_cast<float>(i + 1));
        if (!stopped) expected.push_back(i);
    }
    EXPECT_EQ(order, expected);
}

// Callbacks that start many tweens while they run (the pool and the update's arrays grow
// under them) leave the running tween and the new ones intact.
TEST_F(TweenTest, CallbacksStartingManyTweensWhileTheyRun) {
    std::vector<float> made(300, 0.f);
    bool once = false;
    auto spawn = [&] {
        // Each setter keeps a reference to an element of made, so the vector must not be resized
        // while these tweens live.
        for (float& v : made) m.Animate([] { return 0.f; }, [&v](float f) { v = f; }, 1, 1).Ease(Ease::Linear);
    };
    m.Animate([] { return 0.f; },
              [&](float v) {
                  x = v;
                  // The setter runs on each update; the flag limits the spawning to the first one.
                  if (!once) {
                      once = true;
                      spawn();
                  }
              },
              10, 1)
        .Ease(Ease::Linear)
        .OnStep([&] { log += 's'; })
        .OnDone(spawn);
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 5.f);
    EXPECT_EQ(log, "s");
    EXPECT_EQ(made[0], 0.f);  // not advanced by the call that created them
    // Finishes the outer tween, whose OnDone starts a second batch of 300. The first batch
    // advances to 0.5 in this call; the second waits for the next one, so 600 are active and made
    // holds the first batch's values.
    Run(0.5f);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(log, "ss");
    EXPECT_FLOAT_EQ(made[0], 0.5f);
    EXPECT_FLOAT_EQ(made[299], 0.5f);
    EXPECT_EQ(m.ActiveCount(), 600);
}

// A Tween& kept after its tween was stopped changes nothing, least of all the next tween
// to take the slot.
TEST_F(TweenTest, StaleBuilderDoesNotReachTheSlotsNextTween) {
    bool staleDone = false;
    Tween& stale = ToX(10, 1);
    EXPECT_TRUE(stale.Handle().Stop());
    // Each of these settings would show if it reached the next tween: the delay would hold y at 0,
    // the repeat would keep it active after 1 s, and the callbacks would change log or staleDone.
    stale.Delay(5).Ease(Ease::InQuad).Repeat(3).RealTime(true).OnStep([&] { log += "stale"; }).OnDone([&] {
        staleDone = true;
    });
    Tween& next = ToY(10, 1).Ease(Ease::Linear);
    ASSERT_EQ(&next, &stale);  // same slot
    // Real time stands still here, so y moves only if the new tween did not pick up
    // RealTime(true).
    m.Advance(0.5f, 0);
    EXPECT_FLOAT_EQ(y, 5.f);
    m.Advance(0.5f, 0);
    EXPECT_EQ(y, 10.f);
    EXPECT_EQ(m.ActiveCount(), 0);
    EXPECT_EQ(log, "");
    EXPECT_FALSE(staleDone);
}

// Each runtime advances its own tweens in its frames; a later runtime starts with none.
TEST(TweenStage, EachRuntimeOwnsItsTweensAndTheyEndOnTheirFrame) {
    // Declared outside the block because its value is still checked after the first runtime is
    // gone.
    float x = 0;
    {
        Corvala::Engine::Runtime rt;
        Tweens().Animate([&] { return x; }, [&](float v) { x = v; }, 10.f, 2.f).Ease(Ease::Linear);
        EXPECT_EQ(Tweens().ActiveCount(), 1);
        // 119 frames are just short of the 2 s duration, so x must not have arrived.
        for (int f = 1; f < 120; ++f) rt.Step(1.f / 60);
        EXPECT_LT(x, 10.f);
        // 1/60 has no exact float value, so the summed steps need not give exactly 2. The tween
        // still has to end on this frame, not one later.
        rt.Step(1.f / 60);  // frame 120: 2 s to the frame
        EXPECT_EQ(x, 10.f);
        EXPECT_EQ(Tweens().ActiveCount(), 0);
        // Left unfinished on purpose: if it outlived its runtime, the Step of the next one would
        // pull x from 10 towards 0.
        Tweens().Animate([&] { return x; }, [&](float v) { x = v; }, 0.f, 1.f);
    }
    Corvala::Engine::Runtime next;
    EXPECT_EQ(Tweens().ActiveCount(), 0) << "the first runtime's tween went with it";
    next.Step(0.5f);
    EXPECT_EQ(x, 10.f);
}
