#include "game/scene/SoundBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Corvala::Skerrit {

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kTable = 2048;

enum class Wave { Sine, Triangle, Square };

// One cycle of each waveform. The square is soft: its odd harmonics up to the 9th, each
// damped by a Lanczos factor, so it rings little and has no hard edges to click.
struct Tables {
    std::array<float, kTable + 1> sine{}, triangle{}, square{};
    Tables() {
        float peak = 0;
        for (int i = 0; i < kTable; ++i) {
            const double ph = double(i) / kTable;
            sine[size_t(i)] = float(std::sin(kTwoPi * ph));
            triangle[size_t(i)] = float(ph < 0.25 ? 4 * ph : ph < 0.75 ? 2 - 4 * ph : 4 * ph - 4);
            double sq = 0;
            for (int k = 1; k <= 9; k += 2) {
                const double x = 3.141592653589793 * k / 11.0;
                sq += std::sin(x) / x * std::sin(kTwoPi * k * ph) / k;
            }
            square[size_t(i)] = float(sq);
            peak = std::max(peak, float(std::fabs(sq)));
        }
        for (int i = 0; i < kTable; ++i) square[size_t(i)] /= peak;
        sine[kTable] = sine[0];
        triangle[kTable] = triangle[0];
        square[kTable] = square[0];
    }
};

const Tables& WaveTables() {
    static const Tables tables;
    return tables;
}

const float* Table(Wave wave) {
    const Tables& t = WaveTables();
    return wave == Wave::Sine ? t.sine.data() : wave == Wave::Triangle ? t.triangle.data() : t.square.data();
}

// A phase is a 32-bit fraction of a cycle; the top bits index the table.
constexpr int kPhaseShift = 32 - 11;
static_assert(kTable == 1 << 11);

float Osc(const float* table, uint32_t phase) {
    const uint32_t i = phase >> kPhaseShift;
    const float f = float(phase & ((1u << kPhaseShift) - 1)) * (1.f / float(1u << kPhaseShift));
    return table[i] + (table[i + 1] - table[i]) * f;
}

uint32_t PhaseStep(double freq) { return uint32_t(uint64_t(freq * (4294967296.0 / kRate)) & 0xFFFFFFFFu); }

// exp(-1 / (seconds × rate)): the factor per sample of a decay with that time constant.
double Fall(double seconds) { return std::exp(-1.0 / (seconds * kRate)); }

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One note of one or two layers (the second at `ratio2` times the frequency) under one
// envelope: attack to full level, decay toward the sustain level, held for `length`, then a
// straight release. Times are seconds.
struct Tone {
    double start = 0;
    double length = 0.1;
    double freq = 440;
    double freqEnd = 0;  // glide over the held length to this frequency; 0: none
    Wave wave = Wave::Sine;
    float amp = 0.5f;
    Wave wave2 = Wave::Sine;
    float amp2 = 0;
    double ratio2 = 1;
    float attack = 0.005f;
    float decay = 0.2f;  // time constant of the fall toward the sustain level
    float sustain = 0.6f;
    float release = 0.05f;
    float vibrato = 0;  // depth as a fraction of the frequency, at 5.5 Hz
    float vibratoDelay = 0;
};

// Adds a tone into `buf`. With `wrap`, samples past the end land at the start (loops).
void AddTone(std::vector<float>& buf, const Tone& t, bool wrap) {
    const int64_t n = int64_t(buf.size());
    const int64_t first = std::llround(t.start * kRate);
    const int64_t held = std::max<int64_t>(1, std::llround(t.length * kRate));
    const int64_t release = std::max<int64_t>(1, std::llround(t.release * kRate));
    const int64_t attack = std::max<int64_t>(1, std::llround(t.attack * kRate));
    const int64_t vibratoFrom = std::llround(t.vibratoDelay * kRate);
    const float fall = float(Fall(std::max(t.decay, 1e-4f)));
    const bool glides = t.freqEnd > 0;
    const double glide = glides ? std::pow(t.freqEnd / t.freq, 1.0 / double(held)) : 1.0;
    const bool bends = glides || t.vibrato > 0;
    const float* wave = Table(t.wave);
    const float* wave2 = Table(t.wave2);
    const float* sine = Table(Wave::Sine);
    const uint32_t vibStep = PhaseStep(5.5);
    // Locals, so that the stores into the buffer do not make the compiler reload the tone.
    float* out = buf.data();
    const float amp = t.amp, amp2 = t.amp2, sustain = t.sustain, vibrato = t.vibrato;
    const double ratio2 = t.ratio2;
    double freq = t.freq;
    uint32_t step = PhaseStep(freq), step2 = PhaseStep(freq * ratio2);
    uint32_t phase = 0, phase2 = 0, vibPhase = 0;
    float above = 1;
    int64_t k = wrap ? first % n : first;
    for (int64_t i = 0; i < held + release; ++i, ++k) {
        if (k >= n) {
            if (!wrap) break;
            k -= n;
        }
        float env;
        if (i < attack) {
            env = float(i) / float(attack);
        } else {
            env = sustain + (1.f - sustain) * above;
            above *= fall;
        }
        if (i >= held) env *= 1.f - float(i - held) / float(release);
        float v = amp * Osc(wave, phase);
        if (amp2 != 0) v += amp2 * Osc(wave2, phase2);
        out[k] += env * v;
        if (bends) {
            if (glides && i < held) freq *= glide;
            double f = freq;
            if (vibrato > 0 && i >= vibratoFrom) {
                f *= 1.0 + vibrato * Osc(sine, vibPhase);
                vibPhase += vibStep;
            }
            step = PhaseStep(f);
            step2 = PhaseStep(f * ratio2);
        }
        phase += step;
        phase2 += step2;
    }
}

// Fixed-seed xorshift: the drum noise is the same on every run.
struct Noise {
    uint32_t state = 0x2545F491u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) * (2.f / 4294967296.f) - 1.f;
    }
};

// A sine whose pitch drops from 150 Hz to 45 Hz.
void AddKick(std::vector<float>& buf, double start, float amp) {
    const int64_t n = int64_t(buf.size()), first = std::llround(start * kRate), len = kRate * 16 / 100;
    const float* sine = Table(Wave::Sine);
    const double pitchFall = Fall(0.03), levelFall = Fall(0.07);
    double drop = 105, level = amp;
    uint32_t phase = 0;
    int64_t k = first % n;
    for (int64_t i = 0; i < len; ++i, ++k) {
        if (k >= n) k -= n;
        const double env = level * std::min(1.0, double(i) / (0.001 * kRate)) * (1.0 - double(i) / double(len));
        buf[size_t(k)] += float(env) * Osc(sine, phase);
        phase += PhaseStep(45.0 + drop);
        drop *= pitchFall;
        level *= levelFall;
    }
}

// Noise, made brighter by differencing, with a short decay; a snare adds a low tone body.
void AddNoiseHit(std::vector<float>& buf, Noise& noise, double start, float amp, double decay, double seconds,
                 float toneAmp) {
    const int64_t n = int64_t(buf.size()), first = std::llround(start * kRate);
    const int64_t len = std::llround(seconds * kRate);
    const float* sine = Table(Wave::Sine);
    const uint32_t bodyStep = PhaseStep(185);
    const double levelFall = Fall(decay), bodyFall = Fall(0.04);
    double level = 1, body = toneAmp;
    uint32_t phase = 0;
    float prev = 0;
    int64_t k = first % n;
    for (int64_t i = 0; i < len; ++i, ++k) {
        if (k >= n) k -= n;
        const float x = noise.Next();
        const float bright = x - 0.6f * prev;
        prev = x;
        const double env = level * std::min(1.0, double(i) / (0.0015 * kRate)) * (1.0 - double(i) / double(len));
        buf[size_t(k)] += float(env * (amp * bright + body * Osc(sine, phase)));
        phase += bodyStep;
        level *= levelFall;
        body *= bodyFall;
    }
}

Engine::AudioClip ToClip(const char* name, const std::vector<float>& buf, float peakLevel) {
    float peak = 0;
    for (float v : buf) peak = std::max(peak, std::fabs(v));
    const float scale = peak > 0 ? peakLevel * 32767.f / peak : 0.f;
    Engine::AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    clip.channels = 1;
    clip.samples.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i)
        clip.samples[i] = int16_t(std::clamp(std::lrint(buf[i] * scale), -32767L, 32767L));
    return clip;
}

std::vector<float> Buffer(double seconds) { return std::vector<float>(size_t(std::llround(seconds * kRate)), 0.f); }

}  // namespace

Engine::AudioClip MakeJumpClip() {
    auto buf = Buffer(0.08);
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
    auto buf = Buffer(0.25);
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
    auto buf = Buffer(1.2);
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

Engine::AudioClip MakeMusicClip() {
    constexpr int kBars = 8, kBeatSamples = 21000;  // 126 bpm
    constexpr double kBeat = double(kBeatSamples) / kRate;
    std::vector<float> mix(size_t(kBars) * 4 * kBeatSamples, 0.f);

    // C G Am F | C G F G, one chord a bar.
    const int roots[kBars] = {48, 43, 45, 41, 48, 43, 41, 43};
    const int chords[kBars][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65},
                                  {60, 64, 67}, {59, 62, 67}, {57, 60, 65}, {59, 62, 67}};
    Noise noise;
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
            AddTone(mix, t, true);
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
            AddTone(mix, t, true);
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on the off-beats.
        AddKick(mix, b0 * kBeat, 0.5f);
        AddKick(mix, (b0 + 2) * kBeat, 0.5f);
        if (bar % 4 == 3) AddKick(mix, (b0 + 2.5) * kBeat, 0.35f);
        AddNoiseHit(mix, noise, (b0 + 1) * kBeat, 0.2f, 0.045, 0.15, 0.12f);
        AddNoiseHit(mix, noise, (b0 + 3) * kBeat, 0.2f, 0.045, 0.15, 0.12f);
        if (bar == kBars - 1) AddNoiseHit(mix, noise, (b0 + 3.5) * kBeat, 0.14f, 0.04, 0.12, 0.08f);
        for (int e = 0; e < 4; ++e) AddNoiseHit(mix, noise, (b0 + e + 0.5) * kBeat, 0.07f, 0.012, 0.05, 0.f);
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
    std::vector<float> lead(mix.size(), 0.f);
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
        AddTone(lead, t, true);
    }
    const size_t n = mix.size(), tap1 = size_t(kBeatSamples) * 3 / 4, tap2 = size_t(kBeatSamples) * 3 / 2;
    for (size_t i = 0; i < n; ++i)
        mix[i] += lead[i] + 0.28f * lead[(i + n - tap1) % n] + 0.12f * lead[(i + n - tap2) % n];
    return ToClip("music", mix, 0.55f);
}

SoundBank MakeSoundBank() { return {MakeJumpClip(), MakeCoinClip(), MakeGameOverClip(), MakeMusicClip()}; }

}  // namespace Corvala::Skerrit
