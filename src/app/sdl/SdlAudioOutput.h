// Sound out through SDL: the default device at 44100 Hz, stereo, 16-bit, fed from the
// mixer once a frame with SDL_QueueAudio (no callback thread). With no device the mixer is
// only advanced, so sounds still start and end on time.
#pragma once
#include <cstdint>
#include <vector>

namespace Corvala::Engine {
class AudioMixer;
}

namespace Corvala::Skerrit::App {

class SdlAudioOutput {
public:
    static constexpr int kQueueMs = 80;  // kept queued: enough for a late frame, little lag

    ~SdlAudioOutput() { Close(); }
    // One warning line and false when there is no device.
    bool Open();
    void Close();
    bool isOpen() const { return device_ != 0; }
    // Tops the device queue up to about kQueueMs, or advances the mixer by dt when silent.
    void Pump(Engine::AudioMixer& mixer, float dt);

private:
    uint32_t device_ = 0;
    bool subsystem_ = false;
    std::vector<int16_t> buffer_;
};

}  // namespace Corvala::Skerrit::App
