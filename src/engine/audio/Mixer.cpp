/*
 * Mixes voices and one-shots into 16-bit stereo, or moves them on in silence by the same amount.
 * Mix and Advance both end in Step, which takes every playing cursor through Run and moves the
 * clock; the only difference is whether Run gets an accumulator to add sound to. Cursors are 32.32
 * fixed point, so positions add up without rounding drift. The calls on a voice look it up with
 * Find, which turns a bad id into null, and those that start, stop or pause sound are also noted
 * in a ring of recent events.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Corvala::Engine {

namespace {

constexpr int kChunk = 512;              // frames mixed per pass of the accumulator
// A step is at most 384000 / 44100, about 8.7 clip frames or under 2^36 in fixed point, so 2^20 of
// them stay under 2^56.
constexpr int64_t kJumpChunk = 1 << 20;  // frames per step of a silent advance (no overflow)

int Rate(const AudioClip& clip) { return std::clamp(clip.sampleRate, 1, 384000); }

// Clip frames per output frame, 32.32 fixed point.
uint64_t CursorStep(const AudioClip& clip) { return (uint64_t(Rate(clip)) << 32) / uint64_t(AudioMixer::kOutputRate); }

// Moves a cursor `frames` output frames on through `clip`, adding the sound times `gain` into
// the stereo accumulator `acc` unless it is null. Returns false when a clip that does not loop
// has run out (the cursor is then meaningless).
bool Run(const AudioClip& clip, uint64_t& cursor, bool loop, float gain, float* acc, int64_t frames) {
    const int64_t count = clip.Frames();
    if (count <= 0) return false;
    const uint64_t len = uint64_t(count) << 32;
    // A 22050 Hz clip moves half a clip frame per output frame, a 44100 Hz one exactly one.
    const uint64_t step = CursorStep(clip);
    // A clip still being made in pieces moves on as silence: heard from where it has got to
    // once it is there.
    const std::vector<int16_t>* sound = acc ? clip.ToMix() : nullptr;
    if (!sound) {
        while (frames > 0) {
            const int64_t k = std::min(frames, kJumpChunk);
            frames -= k;
            const uint64_t move = step * uint64_t(k);
            if (loop) {
                cursor = (cursor + move) % len;
            } else {
                // Compared by what is left of the clip, so landing exactly on the end counts as
                // run out, as it does in the mixing path below.
                if (move >= len - cursor) return false;
                cursor += move;
            }
        }
        return true;
    }
    const int16_t* s = sound->data();
    const int ch = clip.channels;
    const uint64_t last = uint64_t(count - 1);
    for (int64_t f = 0; f < frames; ++f) {
        if (cursor >= len) {
            if (!loop) return false;
            cursor %= len;
        }
        const uint64_t i = cursor >> 32;
        // The sample after the last one is the first when looping, so the seam is interpolated
        // too; otherwise the last is held. At cursor 1.5, between samples of 100 and 300, the
        // result is 200.
        const uint64_t j = i < last ? i + 1 : (loop ? 0 : i);
        const float t = float(cursor & 0xFFFFFFFFu) * (1.f / 4294967296.f);
        float l, r;
        if (ch == 1) {
            l = r = float(s[i]) + (float(s[j]) - float(s[i])) * t;
        } else {
            const int16_t* a = s + i * uint64_t(ch);
            const int16_t* b = s + j * uint64_t(ch);
            l = float(a[0]) + (float(b[0]) - float(a[0])) * t;
            r = float(a[1]) + (float(b[1]) - float(a[1])) * t;
        }
        acc[2 * f] += l * gain;
        acc[2 * f + 1] += r * gain;
        cursor += step;
    }
    // The last step may have reached the end. Checking here and not on the next call makes a clip
    // of 100 frames at the output rate stop after 100 frames, whether mixed or skipped.
    if (cursor >= len) {
        if (!loop) return false;
        cursor %= len;
    }
    return true;
}

}  // namespace

// Wraps make as a single piece that finishes at once, so both constructors share one path.
DeferredSamples::DeferredSamples(size_t count, std::function<std::vector<int16_t>()> make)
    : count_(count), piece_([make = std::move(make)](std::vector<int16_t>& out) {
          out = make();
          return true;
      }) {}

// piece_ doubles as the not-yet-made flag: dropping it marks the samples as made and frees what it
// captured. Further calls do no work and return true.
bool DeferredSamples::MakePiece() {
    inPieces_ = true;
    if (piece_ && piece_(samples_)) {
        piece_ = nullptr;
        samples_.resize(count_);  // the length was promised: never read past what is there
    }
    return made();
}

// Runs all the pieces left in one go, so a piece must return true in the end or this never
// returns.
const std::vector<int16_t>& DeferredSamples::Get() {
    while (!MakePiece()) {}
    return samples_;
}

float AudioClip::Length() const { return float(double(Frames()) / Rate(*this)); }

AudioMixer::AudioMixer() : record_(kRecordKept) { voices_.reserve(8); }

int AudioMixer::CreateVoice() {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].live) {
            voices_[i] = Voice{};
            voices_[i].live = true;
            return int(i);
        }
    voices_.emplace_back().live = true;
    return int(voices_.size()) - 1;
}

// The one-shots go as well, because the id can be handed out again and a new voice would inherit
// them.
void AudioMixer::ReleaseVoice(int voice) {
    if (!Find(voice)) return;
    voices_[size_t(voice)] = Voice{};
    for (OneShot& s : shots_)
        if (s.voice == voice) s = OneShot{};
}

int AudioMixer::VoiceCount() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.live; }));
}

void AudioMixer::Reset() {
    voices_.clear();
    shots_.fill(OneShot{});
}

// The pointer is good only until voices_ changes size, so callers use it within one call and keep
// ids instead.
AudioMixer::Voice* AudioMixer::Find(int voice) {
    return voice >= 0 && voice < int(voices_.size()) && voices_[size_t(voice)].live ? &voices_[size_t(voice)] : nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(int voice) const {
    return voice >= 0 && voice < int(voices_.size()) && voices_[size_t(voice)].live ? &voices_[size_t(voice)] : nullptr;
}

// Copies the clip's name, so an entry stays readable after the clip is gone. Call 300 lands in
// entry 44, over call 44. At kRecordLimit the writing stops and the ring stays as it was.
void AudioMixer::Note(int voice, const char* what, const AudioClip* clip, float volume) {
    if (recorded_ >= kRecordLimit) return;
    // Assigned into a kept entry: short names stay in the strings' own room.
    AudioEvent& e = record_[recorded_ % kRecordKept];
    e.time = Time();
    e.voice = voice;
    e.what = what;
    if (clip)
        e.clip = clip->name;
    else
        e.clip.clear();
    e.volume = volume;
    ++recorded_;
}

std::vector<AudioEvent> AudioMixer::Record() const {
    std::vector<AudioEvent> out;
    for (size_t i = FirstKept(); i < recorded_; ++i) out.push_back(RecordAt(i));
    return out;
}

// Clips are compared by address. The pause flag and the one-shots are left as they are.
void AudioMixer::SetClip(int voice, const AudioClip* clip) {
    Voice* v = Find(voice);
    if (!v || v->clip == clip) return;
    v->clip = clip;
    v->state = State::Stopped;
    v->cursor = 0;
}

const AudioClip* AudioMixer::Clip(int voice) const {
    const Voice* v = Find(voice);
    return v ? v->clip : nullptr;
}

// Noted even when there is nothing to play; a missing or empty clip leaves the voice stopped.
void AudioMixer::Play(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    Note(voice, "play", v->clip, v->volume);
    v->paused = false;
    v->cursor = 0;
    v->state = v->clip && v->clip->Frames() > 0 ? State::Playing : State::Stopped;
}

void AudioMixer::Stop(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    Note(voice, "stop", v->clip, v->volume);
    v->state = State::Stopped;
    v->cursor = 0;
}

void AudioMixer::Pause(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    Note(voice, "pause", v->clip, v->volume);
    v->paused = true;
}

void AudioMixer::Resume(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    Note(voice, "resume", v->clip, v->volume);
    v->paused = false;
}

void AudioMixer::SetLoop(int voice, bool loop) {
    if (Voice* v = Find(voice)) v->loop = loop;
}

bool AudioMixer::Loop(int voice) const {
    const Voice* v = Find(voice);
    return v && v->loop;
}

void AudioMixer::SetVolume(int voice, float volume) {
    // clamp would let NaN through, and it would then spread into every sample this voice is added
    // to.
    if (Voice* v = Find(voice)) v->volume = std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f);
}

float AudioMixer::Volume(int voice) const {
    const Voice* v = Find(voice);
    return v ? v->volume : 0.f;
}

bool AudioMixer::IsPlaying(int voice) const {
    const Voice* v = Find(voice);
    return v && v->state == State::Playing && !v->paused;
}

bool AudioMixer::IsPaused(int voice) const {
    const Voice* v = Find(voice);
    return v && v->paused;
}

double AudioMixer::Position(int voice) const {
    const Voice* v = Find(voice);
    if (!v || v->state != State::Playing || !v->clip) return 0;
    return double(v->cursor) / 4294967296.0 / Rate(*v->clip);
}

void AudioMixer::PlayOnce(int voice, const AudioClip* clip, float volumeScale) {
    if (!Find(voice)) return;
    Note(voice, "oneshot", clip, volumeScale);
    if (!clip || clip->Frames() <= 0) return;
    // Takes the first free slot, or else the one with the lowest serial, which may belong to
    // another voice.
    OneShot* slot = &shots_[0];
    for (OneShot& s : shots_) {
        if (s.voice < 0) {
            slot = &s;
            break;
        }
        if (s.serial < slot->serial) slot = &s;
    }
    *slot = {voice, clip, std::isnan(volumeScale) ? 0.f : std::max(volumeScale, 0.f), 0, nextSerial_++};
}

int AudioMixer::OneShotCount(int voice) const {
    int n = 0;
    for (const OneShot& s : shots_) n += s.voice >= 0 && s.voice == voice;
    return n;
}

// Moves everything on by `frames` and adds the sound to `acc` unless it is null. One-shots don't
// look at their voice's state, only at its pause flag and volume, so they play on after Stop. The
// volume is read on each call, so a change is heard from the next chunk.
void AudioMixer::Step(int64_t frames, float* acc) {
    for (Voice& v : voices_) {
        if (!v.live || v.state != State::Playing || v.paused || !v.clip) continue;
        if (!Run(*v.clip, v.cursor, v.loop, v.volume, acc, frames)) {
            v.state = State::Stopped;
            v.cursor = 0;
        }
    }
    for (OneShot& s : shots_) {
        if (s.voice < 0) continue;
        const Voice* v = Find(s.voice);
        if (!v) {
            s = OneShot{};
            continue;
        }
        if (v->paused) continue;
        if (!Run(*s.clip, s.cursor, false, v->volume * s.scale, acc, frames)) s = OneShot{};
    }
    // The clock counts output frames, so it runs on when every voice is silent or paused.
    clock_ += frames;
}

// Works through the output in chunks to keep the accumulator a small array on the stack: 1000
// frames are mixed as 512 and 488.
void AudioMixer::Mix(int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    std::array<float, 2 * kChunk> acc;
    for (int done = 0; done < frames; done += kChunk) {
        const int n = std::min(kChunk, frames - done);
        std::fill_n(acc.begin(), 2 * n, 0.f);
        Step(n, acc.data());
        int16_t* o = out + 2 * size_t(done);
        // Samples keep the 16-bit scale throughout and are limited only here, after summing: 30000
        // and 10000 together give 32767 instead of wrapping round.
        for (int i = 0; i < 2 * n; ++i) o[i] = int16_t(std::lrint(std::clamp(acc[size_t(i)], -32768.f, 32767.f)));
    }
}

void AudioMixer::Advance(double seconds) {
    // Written this way round so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    // At 1/144 s a call is 306.25 frames, so three calls move 306 and the fourth 307. When the
    // tolerance rounds up, carry_ goes slightly below zero and the next call makes up for it.
    const double exact = carry_ + seconds * kOutputRate;
    const double whole = std::floor(exact + 1e-7);  // 734.99999999 frames are 735
    carry_ = exact - whole;
    if (whole >= 1) Step(int64_t(whole), nullptr);
}

}  // namespace Corvala::Engine
