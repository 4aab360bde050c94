/*
 * Keeps a short stretch of mixed sound queued on an SDL device, and lets the mixer's time pass
 * unheard when there is none. Open does nothing more once a device is open, and Close can be
 * called at any time, even twice. Pump measures what is still queued and mixes just the shortfall.
 */
#include "app/sdl/SdlAudioOutput.h"

#include <SDL.h>

#include <string>

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace Corvala::Skerrit::App {

bool SdlAudioOutput::Open() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Engine::Log::Warning(std::string("no audio (") + SDL_GetError() + "): running silent");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = Engine::AudioMixer::kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the frame loop
    SDL_AudioSpec have{};
    // The last 0 allows no change of format: SDL converts for the hardware, so the mixer's samples
    // can be queued as they are.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Engine::Log::Warning(std::string("no audio device (") + SDL_GetError() + "): running silent");
        // Shutting the subsystem down again takes its driver about a tenth of a second and
        // buys nothing: it stays up, idle, until the process ends.
        subsystem_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::Close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void SdlAudioOutput::Pump(Engine::AudioMixer& mixer, float dt) {
    if (!device_) {
        mixer.Advance(dt);
        return;
    }
    constexpr int kTarget = Engine::AudioMixer::kOutputRate * kQueueMs / 1000;
    // Bytes become stereo frames of 4 bytes: with 10584 bytes queued, 2646 of the 3528 target
    // frames remain, so 882 are mixed.
    int queued = int(SDL_GetQueuedAudioSize(device_) / (2 * sizeof(int16_t)));
    int frames = kTarget - queued;
    if (frames <= 0) return;
    buffer_.resize(size_t(frames) * 2);
    mixer.Mix(buffer_.data(), frames);
    SDL_QueueAudio(device_, buffer_.data(), Uint32(buffer_.size() * sizeof(int16_t)));
}

}  // namespace Corvala::Skerrit::App
