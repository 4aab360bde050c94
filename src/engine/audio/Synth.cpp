/*
 * Builds sounds by adding tones, kicks and noise hits into a float buffer, then scales the
 * finished buffer to 16-bit samples. The oscillators read shared one-cycle tables, built on first
 * use, and keep their phase as a 32-bit integer that wraps at a full cycle. Peak has to see the
 * whole buffer before ClipScale gives the factor for ToSamples; ToClip runs the three in that
 * order.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Corvala::Engine::Synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kTable = 2048;

// One cycle of each waveform, with the first sample repeated at the end for interpolation.
// The square's harmonics are each damped by a Lanczos factor, so it rings little.
struct Tables {
    std::array<float, kTable + 1> sine{}, triangle{}, square{};
    Tables() {
        float peak = 0;
        for (int i = 0; i < kTable; ++i) {
            const double ph = double(i) / kTable;
            sine[size_t(i)] = float(std::sin(kTwoPi * ph));
            // Starts at 0 like the sine, reaches 1 at a quarter cycle and -1 at three quarters,
            // then returns to 0.
            triangle[size_t(i)] = float(ph < 0.25 ? 4 * ph : ph < 0.75 ? 2 - 4 * ph : 4 * ph - 4);
            double sq = 0;
            for (int k = 1; k <= 9; k += 2) {
                // The damping grows with the harmonic: the 1st keeps about 0.99 of its level, the
                // 9th about 0.21.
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

// A phase of 0x40000000 gives index 512 and fraction 0, the top of the sine. Index 2047 blends
// toward the repeated sample after it.
float Osc(const float* table, uint32_t phase) {
    const uint32_t i = phase >> kPhaseShift;
    const float f = float(phase & ((1u << kPhaseShift) - 1)) * (1.f / float(1u << kPhaseShift));
    return table[i] + (table[i + 1] - table[i]) * f;
}

// The mask drops whole cycles. 11025 Hz gives 0x40000000, a quarter cycle per sample.
uint32_t PhaseStep(double freq) { return uint32_t(uint64_t(freq * (4294967296.0 / kRate)) & 0xFFFFFFFFu); }

// exp(-1 / (seconds × rate)): the factor per sample of a decay with that time constant.
double Fall(double seconds) { return std::exp(-1.0 / (seconds * kRate)); }

// Where sample `first` of a looping buffer of n lands, also for starts before 0.
int64_t WrapIndex(int64_t first, int64_t n) { return ((first % n) + n) % n; }

}  // namespace

size_t BufferLength(double seconds) { return seconds > 0 ? size_t(std::llround(seconds * kRate)) : 0; }

std::vector<float> Buffer(double seconds) { return std::vector<float>(BufferLength(seconds), 0.f); }

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void AddTone(std::vector<float>& buf, const Tone& t, bool wrap) {
    // Without this, WrapIndex would take a remainder by zero.
    if (buf.empty()) return;
    const int64_t n = int64_t(buf.size());
    const int64_t first = std::llround(t.start * kRate);
    // This and the next two are at least one sample, as they serve as divisors below.
    const int64_t held = std::max<int64_t>(1, std::llround(t.length * kRate));
    const int64_t release = std::max<int64_t>(1, std::llround(t.release * kRate));
    const int64_t attack = std::max<int64_t>(1, std::llround(t.attack * kRate));
    const int64_t vibratoFrom = std::llround(t.vibratoDelay * kRate);
    const float fall = float(Fall(std::max(t.decay, 1e-4f)));
    const bool glides = t.freqEnd > 0;
    // The held-th root of the ratio, multiplied in once per held sample: 440 to 880 Hz over 44100
    // samples is a factor of 2^(1/44100) each time.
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
    // Only an unwrapped tone can start before the buffer: its early samples are played, not kept.
    int64_t k = wrap ? WrapIndex(first, n) : first;
    for (int64_t i = 0; i < held + release; ++i, ++k) {
        if (k >= n) {
            if (!wrap) break;
            // One subtraction is enough, since k moves by one. A tone longer than the buffer goes
            // round again and adds onto itself.
            k -= n;
        }
        float env;
        if (i < attack) {
            env = float(i) / float(attack);
        } else {
            env = sustain + (1.f - sustain) * above;
            above *= fall;
        }
        // Scales whatever level the envelope has reached, so a note let go during its attack fades
        // without a jump.
        if (i >= held) env *= 1.f - float(i - held) / float(release);
        float v = amp * Osc(wave, phase);
        if (amp2 != 0) v += amp2 * Osc(wave2, phase2);
        if (k >= 0) out[k] += env * v;
        if (bends) {
            if (glides && i < held) freq *= glide;
            double f = freq;
            if (vibrato > 0 && i >= vibratoFrom) {
                // Applied to a copy, so the wobble does not build up in the gliding frequency. Its
                // phase starts at 0 once the delay is over, so the pitch does not jump there.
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

void AddKick(std::vector<float>& buf, double start, float amp) {
    if (buf.empty()) return;
    const int64_t n = int64_t(buf.size()), first = std::llround(start * kRate), len = kRate * 16 / 100;
    const float* sine = Table(Wave::Sine);
    const double pitchFall = Fall(0.03), levelFall = Fall(0.07);
    double drop = 105, level = amp;
    uint32_t phase = 0;
    int64_t k = WrapIndex(first, n);
    for (int64_t i = 0; i < len; ++i, ++k) {
        if (k >= n) k -= n;
        // The 1 ms ramp in avoids a click, and the straight fade takes the tail to zero: the
        // exponential alone would still be near 0.1 of `amp` at 160 ms.
        const double env = level * std::min(1.0, double(i) / (0.001 * kRate)) * (1.0 - double(i) / double(len));
        buf[size_t(k)] += float(env) * Osc(sine, phase);
        phase += PhaseStep(45.0 + drop);
        drop *= pitchFall;
        level *= levelFall;
    }
}

// The noise state runs on from hit to hit, so the order of calls sharing one Noise decides their
// samples.
void AddNoiseHit(std::vector<float>& buf, Noise& noise, double start, float amp, double decay, double seconds,
                 float toneAmp) {
    if (buf.empty()) return;
    const int64_t n = int64_t(buf.size()), first = std::llround(start * kRate);
    const int64_t len = std::llround(seconds * kRate);
    const float* sine = Table(Wave::Sine);
    const uint32_t bodyStep = PhaseStep(185);
    const double levelFall = Fall(decay), bodyFall = Fall(0.04);
    double level = 1, body = toneAmp;
    uint32_t phase = 0;
    float prev = 0;
    int64_t k = WrapIndex(first, n);
    for (int64_t i = 0; i < len; ++i, ++k) {
        if (k >= n) k -= n;
        const float x = noise.Next();
        // A steady input is cut to 0.4 of its size and one that flips sign at each sample is
        // raised to 1.6, which favours the high end.
        const float bright = x - 0.6f * prev;
        prev = x;
        const double env = level * std::min(1.0, double(i) / (0.0015 * kRate)) * (1.0 - double(i) / double(len));
        buf[size_t(k)] += float(env * (amp * bright + body * Osc(sine, phase)));
        phase += bodyStep;
        level *= levelFall;
        body *= bodyFall;
    }
}

float Peak(const std::vector<float>& buf, size_t first, size_t last, float peak) {
    for (size_t i = first; i < last; ++i) peak = std::max(peak, std::fabs(buf[i]));
    return peak;
}

// Silence gives 0 rather than a division by zero. With a peak of 0.5 and peakLevel 0.8 the scale
// is about 52427, and the loudest sample becomes 26214.
float ClipScale(float peak, float peakLevel) { return peak > 0 ? peakLevel * 32767.f / peak : 0.f; }

void ToSamples(const std::vector<float>& buf, size_t first, size_t last, float scale, std::vector<int16_t>& out) {
    // Changes nothing once `out` has the full size, so samples from earlier pieces stay.
    out.resize(buf.size());
    for (size_t i = first; i < last; ++i) out[i] = int16_t(std::clamp(std::lrint(buf[i] * scale), -32767L, 32767L));
}

AudioClip ToClip(std::string name, const std::vector<float>& buf, float peakLevel) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kRate;
    clip.channels = 1;
    ToSamples(buf, 0, buf.size(), ClipScale(Peak(buf, 0, buf.size(), 0), peakLevel), clip.samples);
    return clip;
}

}  // namespace Corvala::Engine::Synth
