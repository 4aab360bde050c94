// Worlds share nothing: one made after another starts clean, whatever the first left.
#include "app/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/HeadlessHost.h"
#include "app/core/Trace.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"

using namespace Corvala;
using Skerrit::App::HeadlessHost;

namespace {

struct Names : Engine::IEventObserver {
    std::vector<std::string> seen;
    void OnRaise(const char* name, std::initializer_list<Engine::EventArg>) override { seen.emplace_back(name); }
};

}  // namespace

TEST(World, ASecondWorldSeesNoneOfTheFirstsTweensStoreRoutinesOrEvents) {
    Engine::Log::SetEcho(false);
    Names firstEvents;
    {
        HeadlessHost first;
        first.runtime().SetEventObserver(&firstEvents);
        first.LoadGame();
        first.Step(30);
        first.TapLeft();
        // Stand still until the wall ends the run: its routine waits a second.
        auto over = [&] {
            for (auto& n : firstEvents.seen)
                if (n == "OnGameOverStarted") return true;
            return false;
        };
        for (int f = 0; f < 1200 && !over(); ++f) first.Step(1);
        ASSERT_TRUE(over());
        first.Step(10);
        ASSERT_GT(first.tweens().ActiveCount(), 0);
        ASSERT_GT(first.runtime().scheduler().activeRoutineCount(), 0);
        ASSERT_FALSE(firstEvents.seen.empty());
        first.store().WriteInt("ONLY_FIRST", 1);
    }
    const size_t eventsOfFirst = firstEvents.seen.size();

    HeadlessHost second;
    EXPECT_EQ(second.tweens().ActiveCount(), 0);
    EXPECT_EQ(second.runtime().scheduler().activeRoutineCount(), 0);
    EXPECT_FALSE(second.store().Has("ONLY_FIRST"));
    EXPECT_EQ(second.runtime().eventObserver(), nullptr);
    second.LoadGame();
    second.Step(30);
    second.TapLeft();
    second.Step(30);
    EXPECT_GT(second.world().Snapshot().game.points, 0) << "the second world plays";
    EXPECT_EQ(firstEvents.seen.size(), eventsOfFirst) << "the first world's observer heard the second";
    Engine::Log::SetEcho(true);
}

// A snapshot lists the sounds started since the one before, with their frames.
TEST(World, SnapshotsListTheSoundsStartedSinceTheLastOne) {
    Engine::Log::SetEcho(false);
    HeadlessHost host;
    host.LoadGame();
    host.Step(30);
    auto opening = host.world().Snapshot();
    ASSERT_FALSE(opening.sounds.empty());
    EXPECT_EQ(opening.sounds.front().clip, "music");
    host.TapLeft();
    host.Step(5);
    auto hop = host.world().Snapshot();
    ASSERT_EQ(hop.sounds.size(), 1u);
    EXPECT_EQ(hop.sounds[0].clip, "jump");
    EXPECT_EQ(hop.sounds[0].frame, 31);
    EXPECT_TRUE(host.world().Snapshot().sounds.empty());
    ASSERT_TRUE(hop.game.camera);
    Engine::Log::SetEcho(true);
}

// The trace's final line carries the background colour and the decor that is up.
TEST(World, SnapshotTextHasTheBackgroundAndTheActiveDecor) {
    Engine::Log::SetEcho(false);
    HeadlessHost host;
    host.LoadGame();
    host.Step(30);
    const auto snap = host.world().Snapshot();
    const auto f = nlohmann::json::parse(Skerrit::App::SnapshotJson(snap));
    ASSERT_TRUE(snap.game.background);
    // Numbers are written as the shortest text that reads back as the same float.
    const Engine::Color bg = *snap.game.background;
    ASSERT_EQ(f["background"].size(), 4u);
    const float channels[] = {bg.r, bg.g, bg.b, bg.a};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(f["background"][i].get<float>(), channels[i]);
    ASSERT_FALSE(snap.game.decor.empty());
    ASSERT_EQ(f["decor"].size(), snap.game.decor.size());
    for (size_t i = 0; i < snap.game.decor.size(); ++i) {
        const auto& d = snap.game.decor[i];
        const auto& e = f["decor"][i];
        EXPECT_EQ(e["x"].get<float>(), d.position.x);
        EXPECT_EQ(e["y"].get<float>(), d.position.y);
        EXPECT_EQ(e["scale"].get<float>(), d.scale);
        EXPECT_EQ(e["drawOrder"], d.drawOrder);
    }
    Engine::Log::SetEcho(true);
}
