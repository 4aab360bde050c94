// The software mixer: voices, one-shots, pause and resume, loops, clamping and the play record.
#include <gtest/gtest.h>

#include "engine/audio/Mixer.h"

using namespace Corvala::Engine;

namespace {

// One output frame in seconds, the tolerance for positions, since a time in seconds need not fall
// on a whole frame.
constexpr double kFrame = 1.0 / AudioMixer::kOutputRate;

// With every sample equal, the mixed value doesn't depend on the place in the clip: it is the sum
// of value times volume over all that sounds, and can be worked out by hand.
AudioClip Constant(const char* name, double seconds, int16_t value) {
    AudioClip c;
    c.name = name;
    c.samples.assign(size_t(seconds * c.sampleRate), value);
    return c;
}

// One stereo frame of output.
std::pair<int, int> MixOne(AudioMixer& m) {
    // Mixing also moves the mixer on by one frame, so each call to this helper advances whatever
    // is playing.
    int16_t out[2];
    m.Mix(out, 1);
    return {out[0], out[1]};
}

}  // namespace

TEST(AudioMixer, OneShotPlaysOverTheVoiceClipWithoutReplacingIt) {
    AudioMixer m;
    const AudioClip music = Constant("music", 1.0, 1000), blip = Constant("blip", 0.1, 2000);
    const int v = m.CreateVoice();
    m.SetClip(v, &music);
    m.SetLoop(v, true);
    m.SetVolume(v, 0.5f);
    m.Play(v);
    m.Advance(0.25);
    m.PlayOnce(v, &blip, 0.5f);
    EXPECT_EQ(m.Clip(v), &music);
    EXPECT_TRUE(m.IsPlaying(v));
    // The music is still at 0.25 s: starting the one-shot neither restarted nor moved it.
    EXPECT_NEAR(m.Position(v), 0.25, kFrame);
    EXPECT_EQ(MixOne(m), std::make_pair(500 + 500, 500 + 500));  // 1000·0.5 + 2000·0.5·0.5

    m.PlayOnce(v, &blip, 0.5f);  // one-shots overlap
    EXPECT_EQ(m.OneShotCount(v), 2);
    // The music gives 1000·0.5 = 500 and each blip 2000·0.5·0.5 = 500.
    EXPECT_EQ(MixOne(m).first, 500 + 500 + 500);

    m.SetVolume(v, 1);  // one-shots follow the voice's volume
    // The voice's volume is applied at mixing time, also to one-shots already running: 1000 from
    // the music and 2000·0.5 from each of the two blips.
    EXPECT_EQ(MixOne(m).first, 1000 + 1000 + 1000);

    m.Advance(0.2);  // both blips end; the music goes on
    EXPECT_EQ(m.OneShotCount(v), 0);
    EXPECT_TRUE(m.IsPlaying(v));
    EXPECT_EQ(MixOne(m).first, 1000);
}

TEST(AudioMixer, PauseAndResumeContinueWherePaused) {
    AudioMixer m;
    const AudioClip music = Constant("music", 2.0, 100), blip = Constant("blip", 0.1, 100);
    const int v = m.CreateVoice();
    m.SetClip(v, &music);
    m.Play(v);
    m.Advance(0.3);
    m.PlayOnce(v, &blip);
    // The blip is 0.05 s into its 0.1 s when the voice is paused, so 0.05 s of it is still to
    // come.
    m.Advance(0.05);
    m.Pause(v);
    EXPECT_FALSE(m.IsPlaying(v));
    EXPECT_TRUE(m.IsPaused(v));
    m.Advance(5);  // far past the end of both clips: nothing moves while paused
    EXPECT_NEAR(m.Position(v), 0.35, kFrame);
    EXPECT_EQ(m.OneShotCount(v), 1);
    EXPECT_EQ(MixOne(m), std::make_pair(0, 0));

    m.Resume(v);
    EXPECT_TRUE(m.IsPlaying(v));
    // The music goes from 0.35 s to 0.5 s, and the blip's last 0.05 s runs out on the way.
    m.Advance(0.15);
    EXPECT_NEAR(m.Position(v), 0.5, 2 * kFrame);
    EXPECT_EQ(m.OneShotCount(v), 0);

    m.Resume(v);  // not paused: nothing changes
    EXPECT_NEAR(m.Position(v), 0.5, 2 * kFrame);
    m.Pause(v);
    m.Play(v);  // Play always starts from the beginning
    EXPECT_TRUE(m.IsPlaying(v));
    // Compared exactly: Play drops the paused place of about 0.5 s instead of going on from it.
    EXPECT_EQ(m.Position(v), 0);
}

TEST(AudioMixer, LoopingWrapsAndAClipWithoutLoopStops) {
    AudioMixer m;
    const AudioClip clip = Constant("c", 1.0, 100);
    const int looped = m.CreateVoice(), once = m.CreateVoice();
    for (int v : {looped, once}) m.SetClip(v, &clip), m.Play(v);
    // Set after Play, and it still holds for the run already under way.
    m.SetLoop(looped, true);
    // 2.25 s over a clip of 1 s is two full rounds and 0.25 s of a third.
    m.Advance(2.25);
    EXPECT_TRUE(m.IsPlaying(looped));
    EXPECT_NEAR(m.Position(looped), 0.25, kFrame);
    EXPECT_FALSE(m.IsPlaying(once));
    // A clip that has run out goes back to the start and doesn't stay at its end.
    EXPECT_EQ(m.Position(once), 0);
    EXPECT_EQ(m.Clip(once), &clip);  // stopped, not emptied
}

TEST(AudioMixer, MixAndAdvanceMoveTheSameWay) {
    AudioMixer a, b;
    const AudioClip clip = Constant("c", 0.7, 100);
    // 735 frames of two samples each, which is 1/60 s at 44100 frames a second, the step that the
    // other mixer advances by.
    std::vector<int16_t> out(2 * 735);
    for (AudioMixer* m : {&a, &b}) {
        const int v = m->CreateVoice();
        m->SetClip(v, &clip);
        m->SetLoop(v, true);
        m->Play(v);
    }
    // 100 steps make about 1.67 s, so the 0.7 s clip wraps twice and the comparison covers the
    // wrapping too.
    for (int i = 0; i < 100; ++i) {
        a.Mix(out.data(), 735);
        b.Advance(1.0 / 60);
    }
    EXPECT_EQ(a.Time(), b.Time());
    // Compared exactly, so the two ways may not drift apart by even a rounding error. Voice 0 is
    // the first one made in each mixer.
    EXPECT_EQ(a.Position(0), b.Position(0));
}

TEST(AudioMixer, OutputIsClampedAndSoundsOnlyWhilePlaying) {
    AudioMixer m;
    const AudioClip loud = Constant("loud", 0.5, 30000), low = Constant("low", 0.5, -30000);
    const int v = m.CreateVoice(), w = m.CreateVoice();
    EXPECT_EQ(MixOne(m), std::make_pair(0, 0));
    m.PlayOnce(v, &loud);
    m.PlayOnce(v, &loud);
    // Two clips of 30000 add up to 60000, which is held at the largest 16-bit value.
    EXPECT_EQ(MixOne(m), std::make_pair(32767, 32767));
    m.PlayOnce(w, &low);
    m.PlayOnce(w, &low);
    m.PlayOnce(w, &low);
    m.PlayOnce(w, &low);
    // The two loud clips are still sounding: 60000 - 4·30000 = -60000, held at the lowest value.
    // With three low clips the sum would be -30000 and nothing would be clamped.
    EXPECT_EQ(MixOne(m), std::make_pair(-32768, -32768));

    AudioClip stereo;  // interleaved left, right
    stereo.name = "stereo";
    stereo.channels = 2;
    stereo.samples = {100, -200, 100, -200};
    AudioMixer s;
    const int sv = s.CreateVoice();
    s.SetClip(sv, &stereo);
    s.Play(sv);
    // Left and right stay apart, whereas a clip of one channel sounds the same on both sides.
    EXPECT_EQ(MixOne(s), std::make_pair(100, -200));
}

TEST(AudioMixer, OneShotSlotsAreBoundedAndTheOldestIsCut) {
    AudioMixer m;
    // The value 1 marks "a" in the sum: the last digit shows whether it is still playing.
    const AudioClip a = Constant("a", 1, 1), b = Constant("b", 1, 1000);
    const int v = m.CreateVoice();
    m.PlayOnce(v, &a);
    for (int i = 1; i < AudioMixer::kOneShotSlots; ++i) m.PlayOnce(v, &b);
    // One "a" and 15 "b" fill all the slots. The expected sums here and below assume that
    // kOneShotSlots is 16 and must change with it.
    EXPECT_EQ(MixOne(m).first, 1 + 15 * 1000);
    m.PlayOnce(v, &b);  // no free slot: "a", the oldest, makes room
    EXPECT_EQ(m.OneShotCount(v), AudioMixer::kOneShotSlots);
    EXPECT_EQ(MixOne(m).first, 16 * 1000);
}

TEST(AudioMixer, ReleasedVoicesLetGoOfTheirClips) {
    AudioMixer m;
    // Held by pointer so that the clip can be destroyed while the mixer lives on. The mixer is
    // only given its address and doesn't keep it alive.
    auto clip = std::make_unique<AudioClip>(Constant("c", 1, 100));
    const int v = m.CreateVoice(), w = m.CreateVoice();
    m.SetClip(v, clip.get());
    m.Play(v);
    m.PlayOnce(v, clip.get());
    // Releasing has to drop both uses of the clip, as the voice's own and as a one-shot; otherwise
    // the mix below would read freed memory.
    m.ReleaseVoice(v);
    clip.reset();  // the mixer no longer points at it
    EXPECT_EQ(MixOne(m), std::make_pair(0, 0));
    EXPECT_FALSE(m.IsPlaying(v));
    EXPECT_EQ(m.VoiceCount(), 1);
    EXPECT_EQ(m.CreateVoice(), v);  // the id is reused
    // The new voice with the old id starts without a clip, so nothing of the earlier use carries
    // over.
    EXPECT_EQ(m.Clip(v), nullptr);
    EXPECT_NE(v, w);
}

// The record holds the latest calls in a ring and counts every call up to its limit.
TEST(AudioMixer, RecordKeepsTheLatestCallsAndCountsThemAll) {
    AudioMixer m;
    const AudioClip jump = Constant("jump", 0.1, 1);
    const int fx = m.CreateVoice();
    const size_t calls = AudioMixer::kRecordKept + 10;
    // The volume carries the number of the call, so an entry can be matched to the call that made
    // it.
    for (size_t i = 0; i < calls; ++i) m.PlayOnce(fx, &jump, float(i));
    EXPECT_EQ(m.Recorded(), calls);
    EXPECT_EQ(m.FirstKept(), 10u);
    // RecordAt takes the number of the call, not a place in the ring: after ten calls too many,
    // call 10 is the oldest one left.
    EXPECT_FLOAT_EQ(m.RecordAt(10).volume, 10);
    EXPECT_FLOAT_EQ(m.RecordAt(calls - 1).volume, float(calls - 1));
    EXPECT_EQ(m.Record().size(), AudioMixer::kRecordKept);
    // Brings the total to five calls past the limit, where the count stands still.
    for (size_t i = calls; i < AudioMixer::kRecordLimit + 5; ++i) m.PlayOnce(fx, &jump);
    EXPECT_EQ(m.Recorded(), AudioMixer::kRecordLimit);  // later calls are not recorded
}

TEST(AudioMixer, RecordListsTheCallsInOrder) {
    AudioMixer m;
    const AudioClip music = Constant("music", 1, 1), jump = Constant("jump", 0.1, 1);
    const int mv = m.CreateVoice(), fx = m.CreateVoice();
    m.SetClip(mv, &music);
    m.SetVolume(mv, 0.8f);
    m.Play(mv);
    // Moves the mixer's clock, so that the two starts get different times, 0 and 0.5.
    m.Advance(0.5);
    m.PlayOnce(fx, &jump, 0.5f);
    m.Pause(mv);
    m.Resume(mv);
    m.Stop(mv);
    m.Play(42);  // no such voice: ignored, not recorded
    const auto& r = m.Record();
    // An ASSERT, as the entries are read by index below. SetClip and SetVolume add no entries;
    // only the five calls that start, halt or continue sound do.
    ASSERT_EQ(r.size(), 5u);
    const char* what[] = {"play", "oneshot", "pause", "resume", "stop"};
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].what, what[i]);
    EXPECT_EQ(r[0].clip, "music");
    EXPECT_EQ(r[0].voice, mv);
    EXPECT_FLOAT_EQ(r[0].volume, 0.8f);
    EXPECT_EQ(r[0].time, 0);
    EXPECT_EQ(r[1].clip, "jump");
    EXPECT_EQ(r[1].voice, fx);
    EXPECT_FLOAT_EQ(r[1].volume, 0.5f);
    EXPECT_DOUBLE_EQ(r[1].time, 0.5);
    m.ClearRecord();
    EXPECT_TRUE(m.Record().empty());
}

TEST(AudioMixer, DeferredSamplesAreMadeOnlyWhenMixed) {
    int made = 0;
    struct Case {
        const char* name;
        size_t returned;  // samples the maker returns; the clip promised 100
        int16_t last;     // the last sample as played
    };
    const Case cases[] = {
        {"as promised", 100, 700}, {"too few: padded with silence", 60, 0}, {"too many: cut", 150, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made = 0;
        AudioClip clip;
        clip.name = "tune";
        clip.deferred = std::make_shared<DeferredSamples>(100, [&made, n = c.returned] {
            ++made;
            return std::vector<int16_t>(n, 700);
        });
        // The length comes from the promised count, so it can be asked for without making the
        // samples.
        EXPECT_EQ(clip.Frames(), 100);
        AudioMixer m;
        int v = m.CreateVoice();
        m.SetClip(v, &clip);
        m.SetLoop(v, true);
        m.Play(v);
        // At 44100 frames a second this is 22050 frames, 220 rounds of 100 and 50 more. The place
        // is kept without samples, and frame 50 is still within the sound of the clip that returns
        // only 60.
        m.Advance(0.5);  // a headless run only advances
        EXPECT_EQ(made, 0);
        EXPECT_FALSE(clip.deferred->made());
        EXPECT_GT(MixOne(m).first, 0);
        EXPECT_EQ(made, 1);
        ASSERT_EQ(clip.Sound().size(), 100u);
        // The made sound has the promised length whatever the maker returned: 60 samples get 40
        // zeros added, and 150 lose their last 50.
        EXPECT_EQ(clip.Sound().back(), c.last);
        MixOne(m);
        EXPECT_EQ(made, 1) << "made once";
    }
}

// A clip a host makes in pieces plays as silence until it is made, keeping its place: then it
// sounds as a clip made at once would at that point, and mixing never makes the rest itself.
TEST(AudioMixer, AClipMadeInPiecesIsSilentUntilMadeAndKeepsItsPlace) {
    std::vector<int16_t> ramp(1000);
    // Every sample differs from its neighbours, so playing from a wrong place would show in the
    // output.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 10);
    AudioClip now;
    now.samples = ramp;
    AudioClip later;
    int pieces = 0;
    // This maker fills the whole buffer at its first call but reports that it is done only at the
    // third. Sound heard before then would mean that unfinished samples were played.
    later.deferred = std::make_shared<DeferredSamples>(ramp.size(), [&](std::vector<int16_t>& out) {
        out = ramp;
        return ++pieces == 3;
    });
    AudioMixer a, b;
    const int va = a.CreateVoice(), vb = b.CreateVoice();
    a.SetClip(va, &now);
    b.SetClip(vb, &later);
    a.Play(va);
    b.Play(vb);
    EXPECT_FALSE(later.deferred->MakePiece());
    std::vector<int16_t> outA(2 * 300), outB(2 * 300);
    a.Mix(outA.data(), 300);
    b.Mix(outB.data(), 300);
    EXPECT_EQ(outB, std::vector<int16_t>(outB.size(), 0)) << "silent while it is being made";
    EXPECT_EQ(pieces, 1) << "the mixer does not make it";
    EXPECT_EQ(b.Position(vb), a.Position(va));
    // Two more calls, the second and the third; the third returns true.
    while (!later.deferred->MakePiece()) {}
    a.Mix(outA.data(), 300);
    b.Mix(outB.data(), 300);
    EXPECT_EQ(outB, outA) << "heard from the place it had reached";
    // Equal buffers could both be silent, so one sample past the first frame is checked to be
    // sounding.
    EXPECT_NE(outB[2], 0);
}
