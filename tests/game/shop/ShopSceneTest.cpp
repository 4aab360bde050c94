// The shop the game ships: what its icons must hold for unlocks and choices to work.
#include <gtest/gtest.h>

#include <set>

#include "game/scene/ShopScene.h"
#include "game/support/LiveGame.h"

using namespace Corvala;
using SkerritTest::LiveGame;

TEST(ShopScene, EveryMaskHasItsOwnKeyAndPictureAndOnlyTheFirstIsFree) {
    LiveGame g;
    const auto& offers = Skerrit::MaskOffers();
    ASSERT_GE(offers.size(), 8u);
    const auto& list = g.player->listMask;
    ASSERT_EQ(list.size(), offers.size()) << "one entry per icon, hidden ones too";
    EXPECT_EQ(list[0], nullptr) << "the first icon stands for no mask";
    EXPECT_EQ(offers[0].price, 0);
    // Unlock keys share the store with the game's own keys; pictures are matched by name.
    std::set<std::string> keys = {"SCORE",          "SCORE_BEST",       "LIFE", "DIAMOND",
                                  "GAMEOVER_COUNT", "BACKGROUND_COLOR", "MASK", "NUMOFLEVELPLAYED"};
    std::set<std::string> names;
    for (size_t i = 0; i < offers.size(); ++i) {
        SCOPED_TRACE(offers[i].key);
        EXPECT_TRUE(keys.insert(offers[i].key).second) << "a key of its own";
        if (i == 0) continue;
        EXPECT_GT(offers[i].price, 0);
        ASSERT_NE(list[i], nullptr);
        EXPECT_TRUE(names.insert(list[i]->name).second) << "a picture name of its own";
    }
}
