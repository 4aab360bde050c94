// Cost of one contact search, and proof that a steady search allocates nothing: a scene laid
// out like the game's (a spike wall, the staircase, the block), the game's own scene, and a
// thousand boxes of which a tenth move every search.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/core/World.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

using namespace Corvala;
using namespace Corvala::Engine;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

BoxCollider* AddBox(Scene& s, const char* name, Vec2 pos, Vec2 size, bool trigger) {
    SceneObject* o = s.CreateObject(name);
    o->transform()->SetPosition(pos);
    auto* b = o->Add<BoxCollider>();
    b->size = size;
    b->trigger = trigger;
    return b;
}

struct NothingToPrepare {
    void operator()() const {}
};

// Times `search` (after an untimed `prepare`) and reports what it allocated per call.
template <class F, class P = NothingToPrepare>
void TimeSearch(benchmark::State& state, F&& search, P&& prepare = {}) {
    constexpr bool kPrepares = !std::is_same_v<std::decay_t<P>, NothingToPrepare>;
    // Warm up: the first search reports the contacts already standing, and the scratch
    // grows to what the moving boxes need.
    for (int i = 0; i < 30; ++i) {
        prepare();
        search();
    }
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        if constexpr (kPrepares) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        search();
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_search"] = double(g_allocations.load() - before) / double(state.iterations());
}

// The layout of a run: 201 overlapping trigger spikes down the wall, 50 platforms on the
// staircase, the block resting on one, and two trigger markers on platforms.
void BM_ContactsGameLayout(benchmark::State& state) {
    Runtime rt;
    PhysicsWorld& physics = PhysicsWorld::InstallIn(rt);
    rt.SetSceneBuilder([](Scene& s) {
        const float wallX = -8;
        for (int i = 0; i < 201; ++i) AddBox(s, "Spike", {wallX, -50 + 0.5f * float(i)}, {0.8f, 0.8f}, true);
        for (int i = 0; i < 50; ++i) AddBox(s, "Platform", {3.f * float(i), 2.f * float(i)}, {3, 0.5f}, false);
        AddBox(s, "Player", {6, 4.75f}, {1, 1}, false);
        AddBox(s, "Best", {12, 6.5f}, {0.5f, 0.5f}, true);
        AddBox(s, "Last", {18, 8.5f}, {0.5f, 0.5f}, true);
    });
    rt.BuildScene();
    TimeSearch(state, [&] { physics.FindContacts(rt.scene()); });
    state.counters["colliders"] = double(rt.scene().Registered<Collider>().size());
}
BENCHMARK(BM_ContactsGameLayout)->Unit(benchmark::kMicrosecond);

// The game's own scene, woken and a few frames in.
void BM_ContactsGameScene(benchmark::State& state) {
    Log::SetEcho(false);
    {
        Skerrit::App::World world;
        world.LoadGame();
        for (int i = 0; i < 30; ++i) world.Frame(1.f / 60);
        PhysicsWorld* physics = PhysicsWorld::Current();
        TimeSearch(state, [&] { physics->FindContacts(world.scene()); });
        state.counters["colliders"] = double(world.scene().Registered<Collider>().size());
    }
    Log::SetEcho(true);
}
BENCHMARK(BM_ContactsGameScene)->Unit(benchmark::kMicrosecond);

// 100 triggers and 900 solids over 200 x 200; every search, a tenth of them (a different
// tenth each time) take a small step, bouncing off the edges, so contacts begin and end.
void BM_ContactsThousandMoving(benchmark::State& state) {
    constexpr int kCount = 1000;
    constexpr float kArea = 200;
    uint32_t seed = 12345;
    auto next = [&seed] {  // our own generator: the same layout on every library
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    Runtime rt;
    PhysicsWorld& physics = PhysicsWorld::InstallIn(rt);
    std::vector<Transform*> moving;
    std::vector<Vec2> velocity;
    rt.SetSceneBuilder([&](Scene& s) {
        for (int i = 0; i < kCount; ++i) {
            Vec2 pos{next() * kArea, next() * kArea};
            Vec2 size{1 + next() * 3, 1 + next() * 3};
            moving.push_back(AddBox(s, "Box", pos, size, i % 10 == 0)->transform());
            velocity.push_back({next() - 0.5f, next() - 0.5f});
        }
    });
    rt.BuildScene();
    int turn = 0;
    auto moveSome = [&] {
        for (int i = turn; i < kCount; i += 10) {
            Vec3 p = moving[size_t(i)]->position();
            Vec2& v = velocity[size_t(i)];
            if (p.x + v.x < 0 || p.x + v.x > kArea) v.x = -v.x;
            if (p.y + v.y < 0 || p.y + v.y > kArea) v.y = -v.y;
            moving[size_t(i)]->SetPosition({p.x + v.x, p.y + v.y, 0});
        }
        turn = (turn + 1) % 10;
    };
    TimeSearch(
        state, [&] { physics.FindContacts(rt.scene()); }, moveSome);
}
BENCHMARK(BM_ContactsThousandMoving)->Unit(benchmark::kMicrosecond);

}  // namespace
