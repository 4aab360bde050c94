// Any bytes as a replay file or link: read them, and when they read, play a few hundred frames
// of them in a world as the hosts do. A refusal is one short line; nothing crashes, overflows,
// hangs or grows without bound, whatever the file holds (a huge count, a wild time step, a
// storm of fingers, a packed stream that unpacks to much more).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "app/core/Replay.h"
#include "engine/core/Log.h"

using namespace Corvala::Skerrit::App;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "replay fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// Enough for a scene's start, a game over and a load, not so many that one input takes long.
constexpr long long kFramesPlayed = 400;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Corvala::Engine::Log::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    std::optional<Replay> replay = ParseReplay(bytes, error);
    if (!replay) {
        if (error.empty() || error.size() > 300 || error.find('\n') != std::string::npos) Fail("a bad refusal:", error);
        return 0;
    }
    if (!error.empty()) Fail("an error with a replay read:", error);
    if (replay->scenes.empty()) Fail("a replay of no scene");
    if (replay->frameCount() > kMaxReplayFrames) Fail("more frames than a replay may hold");

    HeadlessHost host(ReplayPlayer::OptionsFor(*replay));
    World& w = host.world();
    ReplayPlayer player(w, *replay);
    player.Begin();
    for (long long n = 0; n < kFramesPlayed && !player.Done(); ++n) {
        const float dt = player.NextDt();
        if (!(dt >= 0)) Fail("a step that is not a time");
        if (!(player.NextWait() >= 0 && player.NextWait() <= w.runtime().config().maxFrameTime))
            Fail("a wait the playback could not keep");
        if (!player.Step(error)) {
            if (error.empty() || error.find('\n') != std::string::npos)
                Fail("a bad line for a run that differed:", error);
            break;
        }
        w.mixer().Advance(std::min(dt, w.runtime().config().maxFrameTime));
    }
    w.Quit();
    return 0;
}
