// Sound clips and the software mixer that plays them: voices (sources) with a clip of their
// own and overlapping one-shots, mixed to 16-bit stereo at 44100 Hz. One thread, no locks,
// deterministic: the same calls and the same Mix/Advance sizes give the same output (a clip a
// host is making in pieces is silent until made, so there also when its pieces are made).
// Our own mixer: the same calls give the same samples, headless runs keep a record, and it runs unchanged in a browser.
//
// Rules of a voice:
// - Play starts the voice's clip from the beginning, always (also on a paused voice), and
//   clears the pause. Resume continues a paused voice where Pause left it; on a voice that is
//   not paused it does nothing. Stop ends the voice's clip and rewinds it; it leaves the pause
//   flag and the one-shots alone (they play out).
// - A one-shot belongs to its voice: it plays alongside the voice's clip without replacing it,
//   overlaps the other one-shots, follows the voice's volume as it changes, and is paused
//   while its voice is paused (one started on a paused voice waits for Resume or Play).
//   The mixer has kOneShotSlots slots in all; when they are full the oldest one-shot is cut.
// - A clip that ends without looping stops its voice and rewinds it.
// - Changing a voice's clip stops the voice; setting the clip it already has changes nothing.
// - Calls with a voice id that CreateVoice did not return, or that was released, are ignored
//   (queries return 0, false or null).
// The mixer keeps pointers to clips: a clip must outlive every voice and one-shot using it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvala::Engine {

// Samples made the first time they are asked for, for a clip that is costly to make (a
// synthesised tune): runs that only advance the mixer (headless) never make them.
class DeferredSamples {
public:
    // One bounded piece of the making; true once `out` holds the samples.
    using Piece = std::function<bool(std::vector<int16_t>& out)>;
    // `count` samples, from `make`, or from the pieces of `piece`; what comes out is cut or
    // padded with silence to `count`.
    DeferredSamples(size_t count, std::function<std::vector<int16_t>()> make);
    DeferredSamples(size_t count, Piece piece) : count_(count), piece_(std::move(piece)) {}
    size_t size() const { return count_; }
    bool made() const { return !piece_; }
    const std::vector<int16_t>& Get();  // made now if they were not
    // Makes one piece; true once they are made. A host that spreads the making over short
    // tasks calls it: from then on the mixer plays the clip as silence, keeping its place,
    // until the samples are there, rather than make the rest at once in the middle of a frame.
    bool MakePiece();
    // What the mixer plays: the samples, made now unless a host is making them in pieces (then
    // null until they are made).
    const std::vector<int16_t>* ToMix() { return inPieces_ && piece_ ? nullptr : &Get(); }

private:
    size_t count_;
    Piece piece_;
    std::vector<int16_t> samples_;
    bool inPieces_ = false;
};

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;  // 1 mono, 2 stereo (interleaved left, right)
    std::vector<int16_t> samples;
    // Set instead of `samples` for a clip whose sound is made when it is first mixed.
    std::shared_ptr<DeferredSamples> deferred;

    int64_t Frames() const {
        return channels > 0 ? int64_t(deferred ? deferred->size() : samples.size()) / channels : 0;
    }
    float Length() const;  // seconds
    // The samples to play: `samples`, or the deferred ones (made on this first call).
    const std::vector<int16_t>& Sound() const { return deferred ? deferred->Get() : samples; }
    // The same for the mixer, null while a host is still making the deferred ones in pieces.
    const std::vector<int16_t>* ToMix() const { return deferred ? deferred->ToMix() : &samples; }
};

// One call on a voice, as the play record keeps it. `what` is "play", "oneshot", "stop",
// "pause" or "resume"; `clip` is the clip's name ("" when none); `volume` is the voice's
// volume, or the volume scale for a one-shot; `time` is the mixer's clock in seconds.
struct AudioEvent {
    double time = 0;
    int voice = -1;
    std::string what;
    std::string clip;
    float volume = 1;
};

class AudioMixer {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kOneShotSlots = 16;
    static constexpr size_t kRecordLimit = 10000;  // later calls are not recorded
    static constexpr size_t kRecordKept = 256;     // the latest calls the record holds

    AudioMixer();

    int CreateVoice();  // the lowest id free: ids count up from 0 and released ones are reused
    // Stops the voice, cuts its one-shots, forgets its clip and frees its id. After this the
    // mixer holds no pointer to a clip of that voice, so the clips may go.
    void ReleaseVoice(int voice);
    int VoiceCount() const;  // voices created and not released
    // Releases every voice; keeps the clock and the record.
    void Reset();

    void SetClip(int voice, const AudioClip* clip);
    const AudioClip* Clip(int voice) const;
    void Play(int voice);
    void Stop(int voice);
    void Pause(int voice);
    void Resume(int voice);
    void SetLoop(int voice, bool loop);
    bool Loop(int voice) const;
    void SetVolume(int voice, float volume);  // clamped to [0, 1]
    float Volume(int voice) const;
    bool IsPlaying(int voice) const;  // the voice's own clip is sounding (not stopped, not paused)
    bool IsPaused(int voice) const;
    double Position(int voice) const;  // seconds into the voice's clip; 0 when stopped
    // Plays `clip` once on `voice` at volume × volumeScale (volumeScale below 0 counts as 0).
    void PlayOnce(int voice, const AudioClip* clip, float volumeScale = 1);
    int OneShotCount(int voice) const;  // one-shots of the voice still to finish, paused ones too

    // Writes `frames` stereo frames (left, right interleaved) and advances every voice.
    void Mix(int16_t* out, int frames);
    // Advances everything as Mix would, without producing sound (headless runs). The fractions
    // of a frame carry over between calls, so sixty calls of 1/60 s advance exactly 44100 frames.
    void Advance(double seconds);
    double Time() const { return double(clock_) / kOutputRate; }

    // The record: calls 0, 1, ... in order, up to kRecordLimit of them; it holds the latest
    // kRecordKept, in a ring, so recording allocates nothing. Readers keep their place by
    // count: RecordAt(i) for i in [FirstKept(), Recorded()).
    size_t Recorded() const { return recorded_; }
    size_t FirstKept() const { return recorded_ > kRecordKept ? recorded_ - kRecordKept : forgotten_; }
    const AudioEvent& RecordAt(size_t i) const { return record_[i % kRecordKept]; }
    std::vector<AudioEvent> Record() const;  // the calls held, oldest first
    void ClearRecord() { forgotten_ = recorded_; }

private:
    enum class State : uint8_t { Stopped, Playing };
    struct Voice {
        bool live = false;
        const AudioClip* clip = nullptr;
        State state = State::Stopped;
        bool paused = false;
        bool loop = false;
        float volume = 1;
        uint64_t cursor = 0;  // clip frames, 32.32 fixed point
    };
    struct OneShot {
        int voice = -1;  // -1: the slot is free
        const AudioClip* clip = nullptr;
        float scale = 1;
        uint64_t cursor = 0;
        uint64_t serial = 0;  // start order, to pick the oldest
    };

    Voice* Find(int voice);
    const Voice* Find(int voice) const;
    void Note(int voice, const char* what, const AudioClip* clip, float volume);
    void Step(int64_t frames, float* acc);

    std::vector<Voice> voices_;
    std::array<OneShot, kOneShotSlots> shots_{};
    uint64_t nextSerial_ = 1;
    int64_t clock_ = 0;               // output frames mixed or advanced
    double carry_ = 0;                // fraction of a frame left over by Advance
    std::vector<AudioEvent> record_;  // kRecordKept, made with the mixer
    size_t recorded_ = 0;
    size_t forgotten_ = 0;  // calls before this one were cleared
};

}  // namespace Corvala::Engine
