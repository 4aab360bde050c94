// The game's sounds, synthesised in code: 16-bit mono clips at 44100 Hz. The same calls
// give the same samples on every run (the drum noise comes from a fixed-seed generator).
#pragma once
#include "engine/audio/Mixer.h"

namespace Corvala::Skerrit {

Engine::AudioClip MakeJumpClip();      // "jump": a short rising blip, 80 ms
Engine::AudioClip MakeCoinClip();      // "coin": a bright two-note chime, 250 ms
Engine::AudioClip MakeGameOverClip();  // "gameover": a falling four-note jingle, 1.2 s
// "music": eight bars in C major at 126 bpm (about 15.2 s) with drums, bass, a chord pad and
// a melody with an echo. Note tails and echoes wrap round to the start, so it loops seamlessly.
Engine::AudioClip MakeMusicClip();
// The same music, its samples made the first time it is mixed: scene creation and runs that
// only advance the mixer (headless, screenshots) never pay for the synthesis.
Engine::AudioClip MusicClipMadeWhenMixed();
// The same for the three effects.
Engine::AudioClip JumpClipMadeWhenMixed();
Engine::AudioClip CoinClipMadeWhenMixed();
Engine::AudioClip GameOverClipMadeWhenMixed();

struct SoundBank {
    Engine::AudioClip jump, coin, gameOver, music;
};
SoundBank MakeSoundBank();

}  // namespace Corvala::Skerrit
