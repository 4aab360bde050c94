// An audio source: one voice of the runtime's mixer, with its own clip, volume and loop.
#pragma once
#include <memory>

#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace Corvala::Engine {

class AudioSource : public Component {
public:
    AudioSource() = default;
    // A clone gets a voice of its own.
    AudioSource(const AudioSource& o)
        : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnCreate(o.playOnCreate) {}

    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnCreate = false;

    void Play();  // the clip from the start; a paused source resumes where it was
    void Stop();
    void Pause();
    void Resume();
    void PlayOnce(std::shared_ptr<const AudioClip> c, float volumeScale = 1);
    bool isPlaying() const;
    double time() const;

    void OnCreate() override;
    void OnDestroyed() override;

private:
    int Voice();
    void Sync();
    int voice_ = -1;
    std::vector<std::shared_ptr<const AudioClip>> keepAlive_;  // one-shot clips in use
};

}  // namespace Corvala::Engine
