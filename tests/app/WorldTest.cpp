// Worlds share nothing: one made after another starts clean, whatever the first left.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "app/core/Trace.h"
#include "app/core/World.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/render/RenderList.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SceneRenderer.h"
#include "engine/ui/UiImage.h"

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

// Alive at once and stepped in turn, two worlds keep their events, and the runs they start,
// to themselves: a tap in one starts no run in the other.
TEST(World, TwoWorldsAliveAtOnceHearOnlyTheirOwnEvents) {
    Engine::Log::SetEcho(false);
    Names heard[2];
    auto first = std::make_unique<HeadlessHost>();
    auto second = std::make_unique<HeadlessHost>();
    HeadlessHost* hosts[] = {first.get(), second.get()};
    for (int i = 0; i < 2; ++i) {
        hosts[i]->runtime().SetEventObserver(&heard[i]);
        hosts[i]->world().SetHoldWall(true);
        hosts[i]->LoadGame();
    }
    auto stepBoth = [&](int frames) {
        for (int f = 0; f < frames; ++f)
            for (HeadlessHost* h : hosts) h->Step(1);
    };
    auto count = [](const Names& n, const std::string& name) { return std::count(n.seen.begin(), n.seen.end(), name); };
    stepBoth(30);
    for (const Names& n : heard) ASSERT_EQ(count(n, "OnAnimationTransitionOutStart"), 1) << "each opens its own wipe";

    first->TapLeft();
    stepBoth(30);
    EXPECT_EQ(count(heard[0], "OnGameStart"), 1);
    EXPECT_EQ(count(heard[1], "OnTouchScreen") + count(heard[1], "OnGameStart") + count(heard[1], "OnPlayerJump"), 0);
    EXPECT_GT(first->world().Snapshot().game.points, 0);
    EXPECT_EQ(second->world().Snapshot().game.points, 0) << "the second never started a run";

    second->TapRight();
    stepBoth(30);
    EXPECT_EQ(count(heard[1], "OnGameStart"), 1);
    EXPECT_EQ(count(heard[0], "OnGameStart"), 1) << "the first's run started once";
    EXPECT_GT(second->world().Snapshot().game.points, 0);

    // The one made first goes first; the other plays on.
    first.reset();
    const size_t before = heard[1].seen.size();
    second->TapLeft();
    for (int f = 0; f < 30; ++f) second->Step(1);
    EXPECT_GT(heard[1].seen.size(), before);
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

// A world that keeps two sounds lists the latest two since the last snapshot: the same two
// that a world keeping many lists last.
TEST(World, ASnapshotListsTheLatestSoundsItKeeps) {
    Engine::Log::SetEcho(false);
    auto play = [](size_t kept) {
        HeadlessHost::Options o;
        o.soundsKept = kept;
        HeadlessHost host(std::move(o));
        host.LoadGame();
        host.Step(30);
        host.world().Snapshot();
        for (int i = 0; i < 3; ++i) {
            host.TapLeft();
            host.Step(40);
        }
        return host.world().Snapshot().sounds;
    };
    const auto all = play(256), latest = play(2);
    ASSERT_GE(all.size(), 3u);
    ASSERT_EQ(latest.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(latest[i].clip, all[all.size() - 2 + i].clip);
        EXPECT_EQ(latest[i].frame, all[all.size() - 2 + i].frame);
    }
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

// A window wider than 3:4 shows the game in a centred column of that shape: the runtime's
// screen is the column, presses beside it count as its nearer half, the UI's rectangles are
// window pixels, and the frame is the column's drawing between two darkened bands.
TEST(World, AWideWindowShowsTheGameInAPortraitColumn) {
    Engine::Log::SetEcho(false);
    struct Case {
        int w, h;
        float columnX, columnW;
    };
    for (const Case c : {Case{1080, 1920, 0, 1080}, Case{1200, 1600, 0, 1200}, Case{1920, 1080, 555, 810},
                         Case{2560, 1080, 875, 810}, Case{1201, 1600, 0, 1200}, Case{999, 1000, 124, 750}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HeadlessHost::Options o;
        o.width = c.w;
        o.height = c.h;
        HeadlessHost host(std::move(o));
        Skerrit::App::World& world = host.world();
        EXPECT_EQ(world.column().min.x, c.columnX);
        EXPECT_EQ(world.column().max.x - world.column().min.x, c.columnW);
        EXPECT_EQ(host.runtime().screenWidth(), int(c.columnW));
        EXPECT_EQ(host.runtime().screenHeight(), c.h);
        host.LoadGame();
        host.Step(60);
        // A press in each band hops as a press on that half would.
        Names events;
        host.runtime().SetEventObserver(&events);
        host.TapAt({c.columnX > 0 ? c.columnX * 0.5f : 1.f, float(c.h) * 0.5f});
        host.Step(20);
        host.TapAt({c.columnX > 0 ? float(c.w) - c.columnX * 0.5f : float(c.w) - 1.f, float(c.h) * 0.5f});
        host.Step(20);
        std::vector<std::string> sides;
        for (const auto& n : events.seen)
            if (n == "OnTouchLeft" || n == "OnTouchRight") sides.push_back(n);
        EXPECT_EQ(sides, (std::vector<std::string>{"OnTouchLeft", "OnTouchRight"}));
        host.runtime().SetEventObserver(nullptr);

        for (const auto& item : world.UiItems()) {
            if (item.name == "ScoreText") {
                EXPECT_NEAR(item.rect.center().x, c.columnX + c.columnW / 2, 0.5f);
            }
        }
        Engine::RenderList list;
        world.Draw(list);
        EXPECT_EQ(list.width, c.w);
        EXPECT_EQ(list.height, c.h);
        ASSERT_GE(list.items.size(), 2u);
        if (c.columnX == 0) continue;
        const Engine::DrawItem& left = list.items[list.items.size() - 2];
        const Engine::DrawItem& right = list.items.back();
        EXPECT_EQ(left.corners[0].x, 0);
        EXPECT_EQ(left.corners[2].x, c.columnX);
        EXPECT_EQ(right.corners[0].x, c.columnX + c.columnW);
        EXPECT_EQ(right.corners[2].x, c.w);
        EXPECT_EQ(right.corners[2].y, c.h);
        EXPECT_EQ(left.color.a, 1);
        EXPECT_LT(left.color.r + left.color.g + left.color.b, list.clear.r + list.clear.g + list.clear.b)
            << "the bands are the background, darker";
        EXPECT_EQ(right.color, left.color);
    }
    Engine::Log::SetEcho(true);
}

// A headless run shows nothing, so it draws no picture; a drawn frame draws what it shows,
// once, and every picture comes out at the size its sprite was placed with.
TEST(World, PicturesAreDrawnOnlyWhenAFrameShowsThem) {
    Engine::Log::SetEcho(false);
    HeadlessHost host;
    host.LoadGame();
    const long long before = Engine::Sprite::PicturesDrawn();
    host.Step(30);
    host.TapRight();
    host.Step(400);  // a run and its game over, the screens up
    EXPECT_EQ(Engine::Sprite::PicturesDrawn(), before);

    Engine::SceneRenderer renderer;
    Engine::RenderList list;
    renderer.Build(host.scene(), 540, 960, list);
    const long long shown = Engine::Sprite::PicturesDrawn();
    renderer.Build(host.scene(), 540, 960, list);
    EXPECT_EQ(Engine::Sprite::PicturesDrawn(), shown);

    std::vector<std::shared_ptr<const Engine::Sprite>> sprites;
    for (auto* r : host.scene().FindAll<Engine::SpriteDrawer>(true)) sprites.push_back(r->sprite);
    for (auto* i : host.scene().FindAll<Engine::UiImage>(true)) sprites.push_back(i->sprite);
    for (const auto& s : sprites) {
        if (!s || !s->hasPicture()) continue;
        SCOPED_TRACE(s->name);
        const Engine::Image* img = s->pixels();
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, s->width);
        EXPECT_EQ(img->height, s->height);
    }
    Engine::Log::SetEcho(true);
}

// The walk of what can be pressed leaves out what is hidden, and lists what the whole walk
// lists as active, in its order, on every screen: a run that presses its way round them.
TEST(World, TheActiveItemsAreTheWholeWalksActiveOnesInOrder) {
    Engine::Log::SetEcho(false);
    HeadlessHost::Options o;
    o.ads = Engine::Ads::Fill::Fill;
    HeadlessHost host(std::move(o));
    host.LoadGame();
    auto key = [](const Skerrit::App::UiItem& i) {
        return std::make_tuple(i.name, i.rect.min.x, i.rect.min.y, i.rect.max.x, i.rect.max.y, i.clickable, i.opacity,
                               i.text, i.fontPx, i.tooSmall, i.layer);
    };
    std::set<std::string> pressed;
    for (int frame = 0; frame < 12000; frame += 3) {
        host.Step(3);
        std::vector<Skerrit::App::UiItem> all = host.world().UiItems(), active = host.world().ActiveUiItems();
        std::erase_if(all, [](const Skerrit::App::UiItem& i) { return !i.active; });
        ASSERT_EQ(active.size(), all.size()) << "frame " << frame;
        for (size_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(key(active[i]), key(all[i])) << "frame " << frame << ", item " << i;
            ASSERT_TRUE(active[i].active);
        }
        if (frame % 90) continue;
        // Every second or so a press: the screen's buttons in turn, else a hop.
        const auto screen = host.world().PressableButtons();
        if (screen.buttons.empty()) {
            host.TapLeft();
            continue;
        }
        const auto& b = screen.buttons[size_t(frame / 90) % screen.buttons.size()];
        pressed.insert(b.name);
        host.TapAt(b.rect.center());
    }
    EXPECT_GE(pressed.size(), 4u) << "the run saw too few screens to tell";
    Engine::Log::SetEcho(true);
}
