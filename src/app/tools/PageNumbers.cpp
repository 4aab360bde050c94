// Prints the numbers the page's script shares with the C++ side, NAME=VALUE a line, for
// scripts/web.sh to write into web/skerrit.js and web/sound.js in place of @NAME@: the draw
// record's layout, the pointer kinds, the keys, the house ads' answers, the mixer's rate and a replay file's first
// bytes, so that the script holds no copy of its own to fall out of step.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/Replay.h"
#include "app/web/WebDraw.h"
#include "app/web/WebHost.h"
#include "engine/ads/AdFill.h"
#include "engine/audio/Mixer.h"

int main() {
    using Corvala::Engine::AudioMixer;
    using Corvala::Skerrit::App::WebDrawEncoder;
    using Corvala::Skerrit::App::WebHost;
    std::printf("DRAW_STRIDE=%d\n", WebDrawEncoder::kStride);
    std::printf("DRAW_SOLID=%d\nDRAW_PICTURE=%d\nDRAW_TEXT=%d\n", int(WebDrawEncoder::kSolid),
                int(WebDrawEncoder::kPicture), int(WebDrawEncoder::kText));
    std::printf("POINTER_DOWN=%d\nPOINTER_MOVE=%d\nPOINTER_UP=%d\nPOINTER_CANCEL=%d\n", int(WebHost::PointerKind::Down),
                int(WebHost::PointerKind::Move), int(WebHost::PointerKind::Up), int(WebHost::PointerKind::Cancel));
    std::string keys;
    for (const auto& k : WebHost::kBrowserKeys)
        keys += (keys.empty() ? "{" : ", ") + ("'" + std::string(k.code) + "': ") + std::to_string(int(k.key));
    std::printf("HOST_KEYS=%s}\n", keys.c_str());
    std::string pad;
    for (const auto& b : WebHost::kBrowserPadButtons)
        pad += (pad.empty() ? "{" : ", ") + std::to_string(b.index) + ": " + std::to_string(int(b.button));
    std::printf("PAD_BUTTONS=%s}\n", pad.c_str());
    std::string fills;
    for (auto f :
         {Corvala::Engine::Ads::Fill::Fill, Corvala::Engine::Ads::Fill::None, Corvala::Engine::Ads::Fill::Fail})
        fills += (fills.empty() ? "{" : ", ") + ("'" + std::string(Corvala::Engine::Ads::FillName(f)) + "': ") +
                 std::to_string(int(f));
    std::printf("AD_FILLS=%s}\n", fills.c_str());
    std::printf("SAMPLE_RATE=%d\n", AudioMixer::kOutputRate);
    const std::vector<uint8_t> header = Corvala::Skerrit::App::ReplayFileHeader();
    std::printf("REPLAY_MAGIC=%d, %d, %d, %d\n", header.at(0), header.at(1), header.at(2), header.at(3));
    std::printf("REPLAY_MOST_BYTES=%zu\n", Corvala::Skerrit::App::kMaxReplayBytes);
    return 0;
}
