// The player's side of the masks: the list taken from the shop's icons, the stored choice
// worn from creation on, and SetMask matching pictures by name.
#include <gtest/gtest.h>

#include "game/core/SettingsKeys.h"
#include "game/shop/ShopRig.h"

using namespace SkerritTest;
namespace Keys = Corvala::Skerrit::SettingsKeys;

namespace {

// No mask, then three pictures, the last two sharing a name; a plain item between them is
// no icon and takes no entry.
ShopPlan Masks(std::optional<int> storedMask = std::nullopt) {
    ShopPlan s;
    s.items = {{true, 0, std::nullopt, "MaskNone"}, {true, 10, "eyes", "MaskEyes"}, {},
               {true, 20, "cat", "MaskCat"},        {true, 30, "cat", "MaskCat2"},  {true, 40, "robot", "MaskRobot"}};
    if (storedMask) s.stored.push_back({Keys::Mask, *storedMask});
    return s;
}

std::shared_ptr<const Engine::Sprite> Named(const std::string& name) {
    return Engine::Sprite::Make(name, Engine::Image(2, 2), 2);
}

TEST(PlayerMask, TheListHoldsEveryIconsPictureInHierarchyOrderHiddenOnesToo) {
    ShopRig rig(Masks());
    // At creation most icons are hidden by the carousel; they count all the same.
    std::vector<std::string> names;
    for (const auto& s : rig.player->listMask) names.push_back(s ? s->name : "-");
    EXPECT_EQ(names, (std::vector<std::string>{"-", "eyes", "cat", "cat", "robot"}));
}

TEST(PlayerMask, TheStoredChoiceIsWornFromCreation) {
    struct Case {
        std::optional<int> stored;
        const char* worn;  // null: the mask object is inactive
    };
    const Case cases[] = {
        {std::nullopt, nullptr}, {0, nullptr}, {1, "eyes"}, {4, "robot"}, {5, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? *c.stored : -100);
        ShopRig rig(Masks(c.stored));
        EXPECT_EQ(rig.maskDrawer->object()->ownActive(), c.worn != nullptr);
        if (c.worn) {
            ASSERT_NE(rig.maskDrawer->sprite, nullptr);
            EXPECT_EQ(rig.maskDrawer->sprite->name, c.worn);
        }
    }
}

TEST(PlayerMask, SetMaskMatchesByNameFromIndexOneAndStoresFlushed) {
    struct Case {
        const char* what;
        std::optional<std::string> sprite;  // none: SetMask(nullptr)
        std::optional<int> stored;          // "MASK" on disk afterwards
        const char* line;                   // the info line, if any
    };
    const Case cases[] = {
        {"none", std::nullopt, 0, "mask 0"},
        {"same name, another picture", "robot", 4, "mask 4"},
        {"a shared name stores the lower index", "cat", 2, "mask 2"},
        {"a name in no entry", "crown", 3, nullptr},  // the earlier choice stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopPlan plan = Masks(3);
        ShopRig rig(plan);
        rig.world.store().Flush();
        rig.logLines.clear();
        const auto sprite = c.sprite ? Named(*c.sprite) : nullptr;
        rig.player->SetMask(sprite.get());
        EXPECT_EQ(rig.OnDisk(Keys::Mask), c.stored);
        if (c.line) {
            EXPECT_EQ(rig.logLines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(rig.logLines.empty());
        }
        EXPECT_EQ(rig.maskDrawer->sprite->name, "cat") << "what is worn waits for the next scene";
    }
}

TEST(PlayerMask, AnIconWithoutAMaskChildSelectsNoMask) {
    ShopRig rig(Masks(1));
    rig.world.Step();
    rig.icons[0]->ChangePlayerMask();
    EXPECT_EQ(rig.OnDisk(Keys::Mask), 0);
    rig.icons[3]->ChangePlayerMask();  // the second "cat"
    EXPECT_EQ(rig.OnDisk(Keys::Mask), 2);
}

}  // namespace
