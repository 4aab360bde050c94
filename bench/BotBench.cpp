// The bot's cost beside the game's: the game played by BotDriver (as `--bot` runs it), the
// bot looking after every frame. Instructions per frame of each:
//   bench/instructions.sh BUILD/skerrit_bench 'BM_BotPlay' 'BotDriver::AfterFrame' 'Runtime::Step('
// The step includes the bot's look (it runs from the end-of-frame hook): the game's own update
// is the difference.
#include <benchmark/benchmark.h>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"

using namespace Corvala;

namespace {

void BM_BotPlay(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    Skerrit::App::HeadlessHost host;
    Skerrit::App::BotDriver bot(host.world(), 1);
    host.LoadGame();
    for (auto _ : state) host.Step(1);
    state.counters["hops"] = double(bot.bot().stats().hops);
    state.counters["game_overs"] = double(bot.bot().stats().gameOvers);
    Engine::Log::SetEcho(true);
}
BENCHMARK(BM_BotPlay)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
