/*
 * Sends music to one source and one-off sounds to another. The first frame starts the game track,
 * and the diamond event reaches PlayCoinFX through the handler table. A call whose source
 * reference is empty does nothing.
 */
#include "game/audio/SoundManager.h"

#include "game/core/GameManager.h"

namespace Corvala::Skerrit {

Engine::HandlerTable SoundManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnSetDiamond, &SoundManager::PlayCoinFX>(),
    };
    return table;
}

void SoundManager::OnFirstFrame() { PlayMusicGame(); }

void SoundManager::PlayMusic(const Clip& a) {
    if (!music) return;
    // Stopped, not paused: Play then starts from the beginning.
    music->Stop();
    music->clip = a;
    music->Play();
}

void SoundManager::PlayMusicGame() { PlayMusic(musicGame); }

void SoundManager::playFX(const Clip& a, float volumeScale) {
    if (!fx) return;
    // Only a clip assigned to the source itself leads to the stop; PlayOnce gets its sound as an
    // argument.
    if (fx->clip) fx->Stop();
    fx->PlayOnce(a, volumeScale);
}

void SoundManager::PlayJumpFX() { playFX(jumpFX, 0.5f); }
// Goes through the effects source, so the music source keeps its clip and is not stopped here.
void SoundManager::PlayMusicGameOver() { playFX(musicGameOver, 1); }
// The event's number has no influence on the sound.
void SoundManager::PlayCoinFX(int) { playFX(coinFX, 1); }

void SoundManager::MuteAllMusic() {
    if (music) music->Pause();
    if (fx) fx->Pause();
}

void SoundManager::UnmuteAllMusic() {
    if (music) music->Play();
    if (fx) fx->Play();
}

}  // namespace Corvala::Skerrit
