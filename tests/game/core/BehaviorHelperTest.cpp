// The cached manager lookups: found once, searched again when their object is gone.
#include <gtest/gtest.h>

#include "app/core/HeadlessHost.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/audio/SoundManager.h"
#include "game/core/BehaviorHelper.h"
#include "game/player/PlayerManager.h"

using namespace Corvala;
using Skerrit::App::HeadlessHost;

namespace {

// An empty subclass is enough to have a component that can be added to an object and asked for its
// lookups.
class Asker : public Skerrit::BehaviorHelper {};

TEST(BehaviorHelperTest, LookupsCacheAndFindANewObjectAfterADestroy) {
    HeadlessHost w;
    Asker* asker = nullptr;
    w.Load([&](Engine::Scene& s) { asker = s.CreateObject("asker")->Add<Asker>(); });

    EXPECT_EQ(asker->playerTransform(), nullptr) << "no player controller yet";
    EXPECT_EQ(asker->soundManager(), nullptr);
    EXPECT_EQ(asker->cam(), nullptr);

    Engine::SceneObject* first = w.scene().CreateObject("player");
    auto* pm = first->Add<Skerrit::PlayerManager>();
    // The null results above must not stick: the same asker finds a manager that was added after
    // its first, failed search.
    EXPECT_EQ(asker->playerManager(), pm) << "an empty result is searched for again";
    EXPECT_EQ(asker->playerTransform(), first->transform());

    // A second controller does not displace the live cached one.
    Engine::SceneObject* second = w.scene().CreateObject("player2");
    auto* pm2 = second->Add<Skerrit::PlayerManager>();
    EXPECT_EQ(asker->playerManager(), pm);

    // The cached manager's object goes away here and a frame runs, after which both the manager
    // and the transform taken from it must come from the second object.
    w.scene().Destroy(first);
    w.Step();
    EXPECT_EQ(asker->playerManager(), pm2);
    EXPECT_EQ(asker->playerTransform(), second->transform());

    Engine::SceneObject* camObj = w.scene().CreateObject("cam");
    auto* cam = camObj->Add<Engine::Camera>();
    EXPECT_EQ(asker->cam(), cam);
    EXPECT_EQ(asker->camTransform(), camObj->transform());
    // A search passes over inactive objects, as the next test shows for the sound manager, so
    // still getting this camera means the cached pointer answered.
    camObj->SetOwnActive(false);
    EXPECT_EQ(asker->cam(), cam) << "the cache holds while its object lives";
}

TEST(BehaviorHelperTest, InactiveManagersAreNotFound) {
    HeadlessHost w;
    Asker* asker = nullptr;
    w.Load([&](Engine::Scene& s) {
        asker = s.CreateObject("asker")->Add<Asker>();
        Engine::SceneObject* off = s.CreateObject("sound");
        // Switched off before the component is added, so the manager is not active at any moment
        // of the test.
        off->SetOwnActive(false);
        off->Add<Skerrit::SoundManager>();
    });
    EXPECT_EQ(asker->soundManager(), nullptr);
}

}  // namespace
