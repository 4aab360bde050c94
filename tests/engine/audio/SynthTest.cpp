// The synthesiser: a tone's envelope begins and ends at rest, sound wraps round a loop only when
// asked, odd inputs are harmless, and clips are scaled to the level asked for.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Synth.h"

using namespace Corvala::Engine;
using namespace Corvala::Engine::Synth;

namespace {

// The largest distance from zero in a stretch of the buffer, 0 if count is 0. The stretch must lie
// within the buffer, as the bounds aren't checked.
float PeakIn(const std::vector<float>& buf, size_t first, size_t count) {
    float peak = 0;
    for (size_t i = first; i < first + count; ++i) peak = std::max(peak, std::fabs(buf[i]));
    return peak;
}

}  // namespace

TEST(Synth, ToneRisesFromAndFallsBackToSilence) {
    auto buf = Buffer(0.1);
    ASSERT_EQ(buf.size(), 4410u);
    Tone t;
    t.start = 0.01;     // sample 441
    t.length = 0.02;    // 882 samples held
    t.release = 0.01f;  // 441 samples of release: silent again from sample 1764
    // About 220 samples, well within the 882 that are held, so the tone reaches its full level.
    t.attack = 0.005f;
    t.freq = 1000;
    t.wave = Wave::Square;
    t.amp = 0.5f;
    AddTone(buf, t, false);

    // 442 samples, so the tone's own first sample, 441, is included and must still be 0.
    EXPECT_EQ(PeakIn(buf, 0, 442), 0.f);  // nothing before the start; the attack starts at 0
    const float held = PeakIn(buf, 441, 882);
    EXPECT_GT(held, 0.45f);
    EXPECT_LE(held, 0.5f);
    // Samples 1759 to 1763, the last five before the end at 441 + 882 + 441 = 1764.
    EXPECT_LT(PeakIn(buf, 1764 - 5, 5), 0.02f * held);  // the release has all but ended
    EXPECT_EQ(PeakIn(buf, 1764, buf.size() - 1764), 0.f);
}

TEST(Synth, SoundWrapsRoundTheBufferOnlyWhenAsked) {
    constexpr size_t kEdge = 100;
    // In a buffer of 0.1 s, late is 0.09 s and early is -0.01 s. A tone of 0.03 s thus runs past
    // the end or begins before the start by far more than the 100 samples looked at.
    const double n = 4410, late = (n - 441) / kRate, early = -441 / double(kRate);
    struct Case {
        const char* what;
        void (*add)(std::vector<float>&, double start, bool wrap);
        double start;
        bool wrap, head, tail;  // sound expected in the first and the last kEdge samples
    };
    auto tone = [](std::vector<float>& buf, double start, bool wrap) {
        Tone t;
        t.start = start;
        t.length = 0.03;
        AddTone(buf, t, wrap);
    };
    // Kicks and noise hits take no wrap argument and wrap in any case, so their rows expect sound
    // at both ends.
    auto kick = [](std::vector<float>& buf, double start, bool) { AddKick(buf, start, 0.5f); };
    auto hit = [](std::vector<float>& buf, double start, bool) {
        Noise noise;
        AddNoiseHit(buf, noise, start, 0.2f, 0.045, 0.15, 0.12f);
    };
    const Case cases[] = {
        {"tone past the end, cut", tone, late, false, false, true},
        {"tone past the end, wrapped", tone, late, true, true, true},
        {"tone before the start, cut", tone, early, false, true, false},
        {"tone before the start, wrapped", tone, early, true, true, true},
        {"kick past the end", kick, late, true, true, true},
        {"noise hit before the start", hit, early, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buf = Buffer(n / kRate);
        c.add(buf, c.start, c.wrap);
        EXPECT_EQ(PeakIn(buf, 0, kEdge) > 0, c.head);
        EXPECT_EQ(PeakIn(buf, buf.size() - kEdge, kEdge) > 0, c.tail);
    }
}

TEST(Synth, EmptyBuffersAndNegativeLengthsAreHarmless) {
    EXPECT_TRUE(Buffer(-1).empty());
    EXPECT_TRUE(Buffer(0).empty());
    std::vector<float> empty;
    Noise noise;
    // With no samples there is no place to wrap to, so both settings must leave the buffer alone.
    for (bool wrap : {false, true}) AddTone(empty, Tone{}, wrap);
    AddKick(empty, 0, 1);
    AddNoiseHit(empty, noise, 0, 1, 0.05, 0.1, 0.1f);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(ToClip("none", empty, 1).samples.empty());
}

TEST(Synth, ClipScalesItsLoudestSampleToTheLevelAsked) {
    struct Case {
        const char* what;
        std::vector<float> buf;
        float level;
        std::vector<int16_t> expect;
    };
    // Samples are divided by the peak, then scaled by level·32767 and rounded. In the "quiet" row
    // the peak is 2, so 2 becomes 0.5·32767 = 16383.5, rounded to 16384. A peak of 0 must not be
    // divided by, hence the silent row.
    const Case cases[] = {
        {"full scale", {0, -0.25f, 1}, 1, {0, -8192, 32767}},
        {"quiet", {2, -1}, 0.5f, {16384, -8192}},
        {"silence stays silent", {0, 0, 0}, 1, {0, 0, 0}},
        {"too loud is clamped, never -32768", {-1, 0.5f}, 2, {-32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioClip clip = ToClip("clip", c.buf, c.level);
        EXPECT_EQ(clip.name, "clip");
        EXPECT_EQ(clip.sampleRate, kRate);
        EXPECT_EQ(clip.channels, 1);
        EXPECT_EQ(clip.samples, c.expect);
    }
}
