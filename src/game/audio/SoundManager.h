// Music and effects through two sources.
#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

// Holds the two sources and the clips for the game's sounds. The named sound calls end either in
// PlayMusic, which swaps the music source's clip and restarts it, or in playFX, which plays a clip
// once at a given volume scale.
class SoundManager : public BehaviorHelper {
public:
    using Clip = std::shared_ptr<const Engine::AudioClip>;
    Engine::Ref<Engine::AudioSource> music;
    Engine::Ref<Engine::AudioSource> fx;
    Clip musicGame;
    Clip musicGameOver;
    Clip jumpFX;
    Clip coinFX;

    Engine::HandlerTable Handlers() const override;
    void OnFirstFrame() override;

    void PlayMusic(const Clip& a);
    void PlayMusicGame();
    void playFX(const Clip& a, float volumeScale);
    void playFX(const Clip& a) { playFX(a, 1); }
    void PlayJumpFX();
    void PlayMusicGameOver();
    void PlayCoinFX(int p);
    void MuteAllMusic();
    void UnmuteAllMusic();
};

}  // namespace Corvala::Skerrit
