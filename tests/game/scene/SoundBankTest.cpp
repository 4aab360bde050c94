// The synthesised sounds: sane levels and lengths, quiet edges on the effects, a music loop
// without a seam that moves between several pitches, and the same samples on every call.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/scene/SoundBank.h"

using Corvala::Engine::AudioClip;
using namespace Corvala::Skerrit;

namespace {

const AudioClip& Music() {
    static const AudioClip music = MakeMusicClip();
    return music;
}

int Peak(const AudioClip& c) {
    int peak = 0;
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// The MIDI note, from 36 (C2) to 95, with the most energy in `count` samples from `first`.
int DominantNote(const AudioClip& c, size_t first, size_t count) {
    int best = 0;
    double bestPower = -1;
    for (int note = 36; note < 96; ++note) {
        const double w = 2 * M_PI * 440.0 * std::pow(2.0, (note - 69) / 12.0) / c.sampleRate;
        const double k = 2 * std::cos(w);
        double s1 = 0, s2 = 0;  // Goertzel
        for (size_t i = first; i < first + count; ++i) {
            const double s0 = c.samples[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > bestPower) bestPower = power, best = note;
    }
    return best;
}

}  // namespace

TEST(SoundBank, ClipsAreAudibleMonoAndInRange) {
    const SoundBank bank = MakeSoundBank();
    const std::pair<const AudioClip*, double> clips[] = {
        {&bank.jump, 0.08}, {&bank.coin, 0.25}, {&bank.gameOver, 1.2}, {&bank.music, 0}};
    for (auto [clip, seconds] : clips) {
        SCOPED_TRACE(clip->name);
        EXPECT_FALSE(clip->name.empty());
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_EQ(clip->channels, 1);
        ASSERT_FALSE(clip->samples.empty());
        EXPECT_GT(Peak(*clip), 8000);
        EXPECT_LE(Peak(*clip), 32767);  // never -32768
        if (seconds > 0) {
            EXPECT_NEAR(clip->Length(), seconds, 0.01);
            // Effects start and end at rest: no click at either end.
            EXPECT_LT(std::abs(clip->samples.front()), 200);
            EXPECT_LT(std::abs(clip->samples.back()), 200);
        }
    }
    EXPECT_GE(bank.music.Length(), 8.f);
    EXPECT_LE(bank.music.Length(), 16.f);
}

TEST(SoundBank, MusicLoopsWithoutASeam) {
    const auto& s = Music().samples;
    double meanStep = 0;
    for (size_t i = 1; i < s.size(); ++i) meanStep += std::abs(s[i] - s[i - 1]);
    meanStep /= double(s.size() - 1);
    // Across the loop point the wave moves no more than it does from one sample to the next.
    EXPECT_LT(std::abs(s.front() - s.back()), 2 * meanStep);
}

TEST(SoundBank, MusicMovesBetweenSeveralPitches) {
    const AudioClip& music = Music();
    const size_t window = size_t(music.sampleRate) / 2;
    std::set<int> notes;
    for (size_t first = 0; first + window <= music.samples.size(); first += window)
        notes.insert(DominantNote(music, first, window));
    EXPECT_GE(notes.size(), 4u) << testing::PrintToString(notes);
}

TEST(SoundBank, SameSamplesEveryTime) {
    EXPECT_EQ(MakeMusicClip().samples, Music().samples);
    EXPECT_EQ(MakeJumpClip().samples, MakeJumpClip().samples);
}

// The music made when first mixed is the same music, made at once or in many short pieces.
TEST(SoundBank, MusicMadeWhenMixedIsTheSameMusic) {
    const AudioClip later = MusicClipMadeWhenMixed();
    EXPECT_EQ(later.name, "music");
    EXPECT_EQ(later.Frames(), Music().Frames()) << "its length is known before it is made";
    EXPECT_FALSE(later.deferred->made());
    EXPECT_EQ(later.Sound(), Music().samples);

    const AudioClip inPieces = MusicClipMadeWhenMixed();
    int pieces = 1;
    while (!inPieces.deferred->MakePiece()) ++pieces;
    EXPECT_GT(pieces, 100) << "short pieces";
    EXPECT_EQ(inPieces.Sound(), Music().samples);
}

// The clips made when first mixed have the length from the start and, once mixed, the very
// samples of the ones made at once.
TEST(SoundBank, ClipsMadeWhenMixedMatchTheOnesMadeAtOnce) {
    struct Case {
        Corvala::Engine::AudioClip now, later;
    };
    const Case cases[] = {{MakeJumpClip(), JumpClipMadeWhenMixed()},
                          {MakeCoinClip(), CoinClipMadeWhenMixed()},
                          {MakeGameOverClip(), GameOverClipMadeWhenMixed()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.name);
        EXPECT_EQ(c.later.name, c.now.name);
        EXPECT_EQ(c.later.Frames(), c.now.Frames());
        ASSERT_TRUE(c.later.deferred);
        EXPECT_FALSE(c.later.deferred->made());
        EXPECT_EQ(c.later.Sound(), c.now.samples);
    }
}
