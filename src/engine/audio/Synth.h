// A small synthesiser for sounds made in code: table oscillators under an envelope, a kick
// and noise hits, mixed into a float buffer and then scaled into a 16-bit mono clip.
// Deterministic: the same calls give the same samples on every run. Buffers are mono at
// kRate; times are seconds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"

namespace Corvala::Engine::Synth {

constexpr int kRate = AudioMixer::kOutputRate;

// The square is soft: odd harmonics up to the 9th, so it has no hard edges to click.
enum class Wave { Sine, Triangle, Square };

// A silent buffer of `seconds` (none when not above 0).
std::vector<float> Buffer(double seconds);
size_t BufferLength(double seconds);  // the samples of Buffer(seconds), without making it

// The frequency in Hz of a MIDI note number (69 is A4, 440 Hz); fractions bend between notes.
double Midi(double note);

// One note of one or two layers (the second at `ratio2` times the frequency) under one
// envelope: attack to full level, decay toward the sustain level, held for `length`, then a
// straight release to silence.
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

// Adds a tone into `buf`. With `wrap`, samples past the end land at the start and those
// before the start at the end, so loops have no seam; without, they are dropped.
void AddTone(std::vector<float>& buf, const Tone& t, bool wrap);

// Fixed-seed xorshift, in [-1, 1): the same noise on every run.
struct Noise {
    uint32_t state = 0x2545F491u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) * (2.f / 4294967296.f) - 1.f;
    }
};

// Drums. Both wrap round the buffer like a looping AddTone.
// A kick: 160 ms of a sine whose pitch drops from 150 Hz to 45 Hz.
void AddKick(std::vector<float>& buf, double start, float amp);
// Noise made brighter by differencing, falling with time constant `decay`, over `seconds`;
// toneAmp above 0 adds a low 185 Hz body, as a snare has.
void AddNoiseHit(std::vector<float>& buf, Noise& noise, double start, float amp, double decay, double seconds,
                 float toneAmp);

// A mono clip at kRate with the loudest sample of `buf` at peakLevel of full scale (silence
// stays silent). Samples never reach -32768.
AudioClip ToClip(std::string name, const std::vector<float>& buf, float peakLevel);
// ToClip in pieces, for a buffer made a part at a time: the loudest |sample| of [first, last)
// or `peak`, the scale that puts the loudest at peakLevel, and samples [first, last) scaled
// into `out` (as long as `buf`).
float Peak(const std::vector<float>& buf, size_t first, size_t last, float peak);
float ClipScale(float peak, float peakLevel);
void ToSamples(const std::vector<float>& buf, size_t first, size_t last, float scale, std::vector<int16_t>& out);

}  // namespace Corvala::Engine::Synth
