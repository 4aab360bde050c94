/*
 * Plays clips through a single mixer voice, made on first use and released with the component.
 * Each call looks the mixer up afresh and does nothing without one. Play and PlayOnce first go
 * through Sync, which hands the voice the current clip, volume and loop setting.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

int AudioSource::Voice() {
    AudioMixer* m = Runtime::Current().Find<AudioMixer>();
    if (!m) return -1;
    if (voice_ < 0) voice_ = m->CreateVoice();
    return voice_;
}

void AudioSource::Sync() {
    AudioMixer* m = Runtime::Current().Find<AudioMixer>();
    int v = Voice();
    if (!m || v < 0) return;
    if (m->Clip(v) != clip.get()) m->SetClip(v, clip.get());
    m->SetVolume(v, volume);
    m->SetLoop(v, loop);
}

void AudioSource::OnCreate() {
    keepAlive_.reserve(4);  // room for a source's few one-shot clips, so that playing one allocates nothing
    if (playOnCreate && clip) Play();
}

void AudioSource::OnDestroyed() {
    // Asks for a current runtime first, as the component may be destroyed when there is none.
    if (AudioMixer* m = Runtime::HasCurrent() ? Runtime::Current().Find<AudioMixer>() : nullptr; m && voice_ >= 0) {
        m->ReleaseVoice(voice_);  // cuts its one-shots too, before their clips go
        voice_ = -1;
    }
}

void AudioSource::Play() {
    Sync();
    auto* m = Runtime::Current().Find<AudioMixer>();
    if (!m || voice_ < 0) return;
    // A paused voice carries on from its place instead of being started again.
    if (m->IsPaused(voice_))
        m->Resume(voice_);
    else
        m->Play(voice_);
}
void AudioSource::Stop() {
    if (auto* m = Runtime::Current().Find<AudioMixer>(); m && voice_ >= 0) m->Stop(voice_);
}
void AudioSource::Pause() {
    if (auto* m = Runtime::Current().Find<AudioMixer>(); m && voice_ >= 0) m->Pause(voice_);
}
void AudioSource::Resume() {
    if (auto* m = Runtime::Current().Find<AudioMixer>(); m && voice_ >= 0) m->Resume(voice_);
}
void AudioSource::PlayOnce(std::shared_ptr<const AudioClip> c, float volumeScale) {
    if (!c) return;
    Sync();
    AudioMixer* m = Runtime::Current().Find<AudioMixer>();
    if (!m || voice_ < 0) return;
    // The mixer is given a bare pointer, so the source shares ownership of the clip; one already
    // in the list is not added twice.
    if (std::find(keepAlive_.begin(), keepAlive_.end(), c) == keepAlive_.end()) keepAlive_.push_back(c);
    m->PlayOnce(voice_, c.get(), volumeScale);
}
bool AudioSource::isPlaying() const {
    auto* m = Runtime::Current().Find<AudioMixer>();
    // Asking makes no voice: before the first use the answer is false.
    return m && voice_ >= 0 && m->IsPlaying(voice_);
}
double AudioSource::time() const {
    auto* m = Runtime::Current().Find<AudioMixer>();
    return m && voice_ >= 0 ? m->Position(voice_) : 0;
}

}  // namespace Corvala::Engine
