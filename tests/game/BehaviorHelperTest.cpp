// The cached manager lookups: found once, searched again when their object is gone.
#include <gtest/gtest.h>

#include "app/core/HeadlessWorld.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "game/core/BehaviorHelper.h"
#include "game/player/PlayerManager.h"
#include "game/audio/SoundManager.h"

using namespace Corvala;
using Skerrit::App::HeadlessWorld;

namespace {

// Adds nothing of its own, so the lookups tested are those it inherits.
class Asker : public Skerrit::BehaviorHelper {};

TEST(BehaviorHelperTest, LookupsCacheAndFindANewObjectAfterADestroy) {
    HeadlessWorld w;
    Asker* asker = nullptr;
    w.Load([&](Engine::Scene& s) { asker = s.CreateObject("asker")->AddComponent<Asker>(); });

    // These calls also set up the next step: each lookup has now come back empty once, and an
    // empty result must not be kept as the answer.
    EXPECT_EQ(asker->playerTransform(), nullptr) << "no player controller yet";
    EXPECT_EQ(asker->soundManager(), nullptr);
    EXPECT_EQ(asker->cam(), nullptr);

    Engine::GameObject* first = w.scene().CreateObject("player");
    auto* pm = first->AddComponent<Skerrit::PlayerManager>();
    EXPECT_EQ(asker->playerManager(), pm) << "an empty result is searched for again";
    EXPECT_EQ(asker->playerTransform(), first->transform());

    // A second controller does not displace the live cached one.
    Engine::GameObject* second = w.scene().CreateObject("player2");
    auto* pm2 = second->AddComponent<Skerrit::PlayerManager>();
    EXPECT_EQ(asker->playerManager(), pm);

    // The frame stepped after Destroy comes before the next lookup. `pm2` has existed all along,
    // so finding it now shows that the cache let go of the dead controller and searched again.
    // `first` and `pm` must not be used from here on.
    w.scene().Destroy(first);
    w.Step();
    EXPECT_EQ(asker->playerManager(), pm2);
    EXPECT_EQ(asker->playerTransform(), second->transform());

    Engine::GameObject* camObj = w.scene().CreateObject("cam");
    auto* cam = camObj->AddComponent<Engine::Camera>();
    EXPECT_EQ(asker->cam(), cam);
    EXPECT_EQ(asker->camTransform(), camObj->transform());
    // Being inactive does not empty the cache; contrast the next test, where the object is
    // inactive before any lookup.
    camObj->SetActive(false);
    EXPECT_EQ(asker->cam(), cam) << "the cache holds while its object lives";
}

TEST(BehaviorHelperTest, InactiveManagersAreNotFound) {
    HeadlessWorld w;
    Asker* asker = nullptr;
    w.Load([&](Engine::Scene& s) {
        asker = s.CreateObject("asker")->AddComponent<Asker>();
        Engine::GameObject* off = s.CreateObject("sound");
        // Switched off before the manager is added and before the first lookup, so no earlier
        // result can be cached and the search itself has to pass it over.
        off->SetActive(false);
        off->AddComponent<Skerrit::SoundManager>();
    });
    EXPECT_EQ(asker->soundManager(), nullptr);
}

}  // namespace
