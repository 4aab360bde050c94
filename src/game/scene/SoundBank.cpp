#include "game/scene/SoundBank.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/Synth.h"

namespace Corvala::Skerrit {

using namespace Engine::Synth;

namespace {

constexpr double kJumpSeconds = 0.08, kCoinSeconds = 0.25, kGameOverSeconds = 1.2;

// A clip of `seconds`, synthesised the first time it is mixed.
Engine::AudioClip MadeWhenMixed(const char* name, double seconds, Engine::AudioClip (*make)()) {
    Engine::AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    clip.channels = 1;
    clip.deferred = std::make_shared<Engine::DeferredSamples>(BufferLength(seconds), [make] { return make().samples; });
    return clip;
}

}  // namespace

Engine::AudioClip MakeJumpClip() {
    auto buf = Buffer(kJumpSeconds);
    Tone t;
    t.length = 0.07;
    t.freq = 392;
    t.freqEnd = 880;
    t.attack = 0.002f;
    t.decay = 0.035f;
    t.sustain = 0.15f;
    t.release = 0.01f;
    t.wave = Wave::Square;
    t.amp = 0.5f;
    t.wave2 = Wave::Sine;  // an octave above, for a rounder top
    t.amp2 = 0.15f;
    t.ratio2 = 2;
    AddTone(buf, t, false);
    return ToClip("jump", buf, 0.75f);
}

Engine::AudioClip MakeCoinClip() {
    auto buf = Buffer(kCoinSeconds);
    for (int note = 0; note < 2; ++note) {
        Tone t;
        t.start = note == 0 ? 0.0 : 0.07;
        t.length = note == 0 ? 0.06 : 0.12;
        t.release = note == 0 ? 0.01f : 0.06f;
        t.freq = Midi(note == 0 ? 83 : 88);  // B5, then E6
        t.attack = 0.002f;
        t.decay = note == 0 ? 0.2f : 0.08f;
        t.sustain = note == 0 ? 0.8f : 0.3f;
        t.wave = Wave::Square;
        t.amp = 0.35f;
        t.wave2 = Wave::Sine;
        t.amp2 = 0.12f;
        t.ratio2 = 2;
        AddTone(buf, t, false);
    }
    return ToClip("coin", buf, 0.7f);
}

Engine::AudioClip MakeGameOverClip() {
    auto buf = Buffer(kGameOverSeconds);
    const int notes[4] = {67, 66, 65, 64};  // G4, F#4, F4, E4: the falling "wah wah wah waah"
    for (int k = 0; k < 4; ++k) {
        const bool last = k == 3;
        Tone t;
        t.start = 0.2 * k;
        t.length = last ? 0.45 : 0.16;
        t.release = last ? 0.15f : 0.04f;
        t.freq = Midi(notes[k]);
        t.freqEnd = last ? t.freq * 0.97 : 0;
        t.attack = 0.015f;
        t.decay = 0.25f;
        t.sustain = 0.7f;
        t.vibrato = last ? 0.012f : 0.f;
        t.vibratoDelay = 0.1f;
        t.wave = Wave::Square;
        t.amp = 0.3f;
        t.wave2 = Wave::Triangle;  // an octave below, for body
        t.amp2 = 0.35f;
        t.ratio2 = 0.5;
        AddTone(buf, t, false);
    }
    return ToClip("gameover", buf, 0.75f);
}

namespace {

constexpr int kBars = 8, kBeatSamples = 21000;  // 126 bpm
constexpr size_t kMusicSamples = size_t(kBars) * 4 * kBeatSamples;

}  // namespace

namespace {

// The music as a list of bounded pieces of work, each note or drum hit one and the passes over
// the whole buffer in blocks, run in the same order whether all at once or a few at a time: so
// the same samples either way. Its buffers are made with the first piece.
class MusicMaker {
public:
    MusicMaker() {
        constexpr double kBeat = double(kBeatSamples) / kRate;
        auto tone = [this](std::vector<float>& into, const Tone& t) {
            pieces_.push_back([&into, t] { AddTone(into, t, true); });
        };
        pieces_.push_back([this] { mix_.assign(kMusicSamples, 0.f); });

        // C G Am F | C G F G, one chord a bar.
        const int roots[kBars] = {48, 43, 45, 41, 48, 43, 41, 43};
        const int chords[kBars][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65},
                                      {60, 64, 67}, {59, 62, 67}, {57, 60, 65}, {59, 62, 67}};
        for (int bar = 0; bar < kBars; ++bar) {
            const double b0 = bar * 4.0;
            // Bass: a driving figure on the root, with the octave and the fifth.
            const std::pair<double, int> bass[] = {{0, 0}, {1, 0}, {1.5, 12}, {2, 0}, {3, 7}, {3.5, 12}};
            for (auto [beat, interval] : bass) {
                Tone t;
                t.start = (b0 + beat) * kBeat;
                t.length = (beat == 0 || beat == 2 ? 0.75 : 0.4) * kBeat;
                t.freq = Midi(roots[bar] + interval);
                t.attack = 0.004f;
                t.decay = 0.15f;
                t.sustain = 0.55f;
                t.release = 0.04f;
                t.wave = Wave::Triangle;
                t.amp = 0.38f;
                t.wave2 = Wave::Square;
                t.amp2 = 0.07f;
                tone(mix_, t);
            }
            // Pad: the chord held for the bar, two slightly detuned voices a note.
            for (int note : chords[bar]) {
                Tone t;
                t.start = b0 * kBeat;
                t.length = 4 * kBeat - 0.08;
                t.freq = Midi(note);
                t.attack = 0.12f;
                t.decay = 0.9f;
                t.sustain = 0.65f;
                t.release = 0.3f;
                t.wave = Wave::Square;
                t.amp = 0.04f;
                t.wave2 = Wave::Triangle;
                t.amp2 = 0.05f;
                t.ratio2 = 1.003;
                tone(mix_, t);
            }
            // Drums: kick on 1 and 3, snare on 2 and 4, hats on the off-beats.
            auto kick = [this](double start, float amp) {
                pieces_.push_back([this, start, amp] { AddKick(mix_, start, amp); });
            };
            auto hit = [this](double start, float amp, double decay, double seconds, float toneAmp) {
                pieces_.push_back([=, this] { AddNoiseHit(mix_, noise_, start, amp, decay, seconds, toneAmp); });
            };
            kick(b0 * kBeat, 0.5f);
            kick((b0 + 2) * kBeat, 0.5f);
            if (bar % 4 == 3) kick((b0 + 2.5) * kBeat, 0.35f);
            hit((b0 + 1) * kBeat, 0.2f, 0.045, 0.15, 0.12f);
            hit((b0 + 3) * kBeat, 0.2f, 0.045, 0.15, 0.12f);
            if (bar == kBars - 1) hit((b0 + 3.5) * kBeat, 0.14f, 0.04, 0.12, 0.08f);
            for (int e = 0; e < 4; ++e) hit((b0 + e + 0.5) * kBeat, 0.07f, 0.012, 0.05, 0.f);
        }

        // Melody (beat, length in beats, note), with an echo a dotted eighth and a dotted quarter later.
        struct Note {
            double beat, length;
            int note;
        };
        const Note melody[] = {
            {0, 1, 76},    {1, .5, 79},    {1.5, .5, 76},  {2, 1, 74},     {3, 1, 72},                   // C
            {4, 1.5, 74},  {5.5, .5, 71},  {6, 1, 74},     {7, 1, 79},                                   // G
            {8, 1, 76},    {9, .5, 72},    {9.5, .5, 76},  {10, 1, 81},    {11, 1, 79},                  // Am
            {12, 1.5, 77}, {13.5, .5, 76}, {14, 2, 72},                                                  // F
            {16, .5, 79},  {16.5, .5, 81}, {17, .5, 79},   {17.5, .5, 76}, {18, 1, 72},    {19, 1, 76},  // C
            {20, 1, 74},   {21, .5, 71},   {21.5, .5, 67}, {22, 1, 71},    {23, 1, 74},                  // G
            {24, 1, 72},   {25, 1, 77},    {26, 1, 81},    {27, .5, 79},   {27.5, .5, 77},               // F
            {28, 1.5, 74}, {29.5, .5, 71}, {30, 1, 67},    {31, .5, 71},   {31.5, .5, 74},               // G
        };
        pieces_.push_back([this] { lead_.assign(mix_.size(), 0.f); });
        for (const Note& m : melody) {
            Tone t;
            t.start = m.beat * kBeat;
            t.length = m.length * kBeat * 0.85;
            t.freq = Midi(m.note);
            t.attack = 0.008f;
            t.decay = 0.25f;
            t.sustain = 0.4f;
            t.release = 0.08f;
            t.vibrato = 0.004f;
            t.vibratoDelay = 0.15f;
            t.wave = Wave::Triangle;
            t.amp = 0.17f;
            t.wave2 = Wave::Square;
            t.amp2 = 0.07f;
            tone(lead_, t);
        }
        constexpr size_t n = kMusicSamples, tap1 = size_t(kBeatSamples) * 3 / 4, tap2 = size_t(kBeatSamples) * 3 / 2;
        for (size_t from = 0; from < n; from += kBlock) {
            const size_t to = std::min(n, from + kBlock);
            pieces_.push_back([this, from, to] {
                for (size_t i = from; i < to; ++i)
                    mix_[i] += lead_[i] + 0.28f * lead_[(i + n - tap1) % n] + 0.12f * lead_[(i + n - tap2) % n];
            });
        }
        for (size_t from = 0; from < n; from += kBlock) {
            const size_t to = std::min(n, from + kBlock);
            pieces_.push_back([this, from, to] { peak_ = Peak(mix_, from, to, peak_); });
        }
        for (size_t from = 0; from < n; from += kBlock) {
            const size_t to = std::min(n, from + kBlock);
            pieces_.push_back([this, from, to] { ToSamples(mix_, from, to, ClipScale(peak_, 0.55f), *out_); });
        }
    }
    MusicMaker(const MusicMaker&) = delete;  // the pieces hold on to this one

    bool Piece(std::vector<int16_t>& out) {
        out_ = &out;
        if (next_ < pieces_.size()) pieces_[next_++]();
        return next_ == pieces_.size();
    }

private:
    static constexpr size_t kBlock = 1 << 15;  // samples of a whole-buffer pass a piece

    std::vector<float> mix_, lead_;
    Noise noise_;
    float peak_ = 0;
    std::vector<int16_t>* out_ = nullptr;
    std::vector<std::function<void()>> pieces_;
    size_t next_ = 0;
};

// The maker is made with the first piece: scene creation only promises the samples.
Engine::DeferredSamples::Piece MusicPieces() {
    return [maker = std::shared_ptr<MusicMaker>()](std::vector<int16_t>& out) mutable {
        if (!maker) maker = std::make_shared<MusicMaker>();
        return maker->Piece(out);
    };
}

}  // namespace

Engine::AudioClip MakeMusicClip() {
    Engine::AudioClip clip;
    clip.name = "music";
    clip.sampleRate = kRate;
    clip.channels = 1;
    auto piece = MusicPieces();
    while (!piece(clip.samples)) {}
    return clip;
}

Engine::AudioClip MusicClipMadeWhenMixed() {
    Engine::AudioClip clip;
    clip.name = "music";
    clip.sampleRate = kRate;
    clip.channels = 1;
    clip.deferred = std::make_shared<Engine::DeferredSamples>(kMusicSamples, MusicPieces());
    return clip;
}

Engine::AudioClip JumpClipMadeWhenMixed() { return MadeWhenMixed("jump", kJumpSeconds, MakeJumpClip); }
Engine::AudioClip CoinClipMadeWhenMixed() { return MadeWhenMixed("coin", kCoinSeconds, MakeCoinClip); }
Engine::AudioClip GameOverClipMadeWhenMixed() { return MadeWhenMixed("gameover", kGameOverSeconds, MakeGameOverClip); }

SoundBank MakeSoundBank() { return {MakeJumpClip(), MakeCoinClip(), MakeGameOverClip(), MakeMusicClip()}; }

}  // namespace Corvala::Skerrit
