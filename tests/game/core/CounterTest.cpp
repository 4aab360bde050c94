// Stored counts at the top of their range: one more stops there, never wraps (a sanitizer
// abort in a debug build, negative diamonds reset to 0 in a release one).
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "app/core/HeadlessHost.h"
#include "engine/core/SceneObject.h"
#include "engine/store/SettingsStore.h"
#include "game/core/GameManager.h"
#include "game/level/DiamondLogic.h"
#include "game/monetisation/RateUsManager.h"
#include "game/player/PlayerManager.h"
#include "game/ui/CanvasManager.h"

namespace Corvala::Skerrit {
namespace {

using App::HeadlessHost;

template <class T>
T* Find(HeadlessHost& w) {
    return w.scene().FindFirst<T>();
}

TEST(CounterTest, CountsStopAtTheirLargestValue) {
    struct Case {
        const char* name;
        const char* key;
        int stored;
        std::function<void(HeadlessHost&)> act;
        int after;
    };
    const Case cases[] = {
        {"a diamond picked up", "DIAMOND", INT_MAX,
         [](HeadlessHost& w) {
             const auto* player = Find<PlayerManager>(w);
             DiamondLogic* diamond = nullptr;
             for (auto* d : w.scene().FindAll<DiamondLogic>())
                 if (!diamond && d->object()->activeInTree()) diamond = d;
             ASSERT_NE(diamond, nullptr);
             diamond->transform()->SetPosition(player->transform()->position());
             w.Step(1);
             EXPECT_FALSE(diamond->object()->activeInTree()) << "picked up";
         },
         INT_MAX},
        {"diamonds for a video", "DIAMOND", INT_MAX - 5, [](HeadlessHost& w) { Find<CanvasManager>(w)->SetDim(); },
         INT_MAX},
        {"lives for a video", "LIFE", INT_MAX - 1, [](HeadlessHost& w) { Find<CanvasManager>(w)->SetLife(); }, INT_MAX},
        {"points", "SCORE", 0,
         [](HeadlessHost& w) {
             auto* gm = Find<GameManager>(w);
             gm->AddPoint(INT_MAX);
             gm->AddPoint(2);
             gm->GameOverEnd();
         },
         INT_MAX},
        // Counted up to the interstitial, then back to 0.
        {"game overs", "GAMEOVER_COUNT", INT_MAX, [](HeadlessHost& w) { Find<CanvasManager>(w)->ShowAds(); }, 0},
        // Past the rate prompt's count: it is due, and the count stays.
        {"runs for the rate prompt", "NUMOFLEVELPLAYED", INT_MAX,
         [](HeadlessHost& w) { Find<RateUsManager>(w)->CheckIfPromptRateDialogue(); }, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost w;
        w.store().WriteInt(c.key, c.stored);
        w.LoadGame();
        w.Step(1);
        c.act(w);
        EXPECT_EQ(w.store().ReadInt(c.key), c.after);
    }
}

}  // namespace
}  // namespace Corvala::Skerrit
