// A mask icon: its look locked and unlocked, the click that buys or shakes, then selects,
// and what reaches the store's file.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/SettingsKeys.h"
#include "game/shop/ShopRig.h"

using namespace SkerritTest;
namespace Keys = Corvala::Skerrit::SettingsKeys;

namespace {

// Five icons, the free no-mask one first; `position` puts one of them in the centre.
ShopPlan FiveIcons(std::vector<std::pair<std::string, int>> stored = {}, int position = 0) {
    ShopPlan s;
    s.items = {{true, 0, std::nullopt, "MaskNone"},
               {true, 50, "eyes", "MaskEyes"},
               {true, 500, "crown", "MaskCrown"},
               {true, 250, "cat", "MaskCat"},
               {true, 100, "robot", "MaskRobot"}};
    s.position = position;
    s.stored = std::move(stored);
    return s;
}

std::string Label(Skerrit::MaskIcon* icon) { return icon->buttonText->text; }

TEST(MaskIcon, LooksFollowTheStoredUnlock) {
    struct Case {
        const char* what;
        int icon;
        std::optional<int> stored;
        std::string label;
        float alpha;
    };
    const Case cases[] = {
        {"free, never stored", 0, std::nullopt, "SELECT", 1},
        {"priced, never stored", 1, std::nullopt, "UNLOCK 50", 0.5f},
        {"priced, unlocked", 1, 1, "SELECT", 1},
        {"priced, stored 2", 1, 2, "UNLOCK 50", 0.5f},  // only 1 unlocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int>> stored;
        const std::string key = c.icon == 0 ? "MaskNone" : "MaskEyes";
        if (c.stored) stored.push_back({key, *c.stored});
        ShopRig rig(FiveIcons(stored));
        rig.world.Step();
        Skerrit::MaskIcon* icon = rig.icons[size_t(c.icon)];
        EXPECT_EQ(icon->id, key);
        EXPECT_EQ(Label(icon), c.label);
        EXPECT_EQ(icon->lockImage->ownActive(), c.alpha < 1);
        EXPECT_EQ(icon->texts[0]->color, (Engine::Color{0.2f, 0.4f, 0.6f, c.alpha})) << "colour kept, alpha set";
        if (!icon->images.empty()) {
            EXPECT_EQ(icon->images[0]->color, (Engine::Color{0.9f, 0.8f, 0.7f, c.alpha}));
        }
    }
    // A free mask is unlocked on first sight, in the file too.
    ShopRig rig(FiveIcons());
    rig.world.Step();
    EXPECT_EQ(rig.OnDisk("MaskNone"), 1);
}

struct ClickCase {
    const char* what;
    int diamonds;
    int icon;
    bool alreadyUnlocked;
    int diamondsAfter;
    bool unlockedAfter;
    std::optional<int> maskAfter;  // "MASK" on disk
};

TEST(MaskIcon, AClickBuysWhenTheDiamondsCoverThePriceThenSelects) {
    const ClickCase cases[] = {
        {"price equal to the count", 50, 1, false, 0, true, 1}, {"plenty", 600, 2, false, 100, true, 2},
        {"one short", 49, 1, false, 49, false, std::nullopt},   {"already bought", 10, 2, true, 10, true, 2},
        {"the no-mask icon", 10, 0, false, 10, true, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int>> stored = {{Keys::Diamond, c.diamonds}};
        if (c.alreadyUnlocked) stored.push_back({"MaskCrown", 1});
        ShopRig rig(FiveIcons(stored, c.icon));
        rig.world.Step();
        Skerrit::MaskIcon* icon = rig.icons[size_t(c.icon)];
        ASSERT_EQ(rig.carousel->current.get(), rig.items[size_t(c.icon)]);
        rig.Tap(rig.ButtonOf(icon));
        rig.world.Step(2);
        EXPECT_EQ(rig.gm->diamond(), c.diamondsAfter);
        EXPECT_EQ(rig.OnDisk(Keys::Diamond), c.diamondsAfter);
        EXPECT_EQ(rig.OnDisk(icon->id), c.unlockedAfter ? std::optional<int>(1) : std::nullopt) << "flushed";
        EXPECT_EQ(rig.OnDisk(Keys::Mask), c.maskAfter) << "flushed";
        EXPECT_EQ(Label(icon), c.unlockedAfter ? "SELECT" : "UNLOCK " + std::to_string(icon->price));
        EXPECT_EQ(icon->lockImage->ownActive(), !c.unlockedAfter);
        EXPECT_FLOAT_EQ(icon->texts[0]->color.a, c.unlockedAfter ? 1 : 0.5f);
        if (c.maskAfter) {
            ASSERT_FALSE(rig.logLines.empty());
            EXPECT_EQ(rig.logLines.back(), "mask " + std::to_string(*c.maskAfter));
        }
    }
}

float Distance(Engine::Vec3 a, Engine::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(MaskIcon, TooFewDiamondsShakeTheIconForASecondAndLeaveItWhereItWas) {
    ShopRig rig(FiveIcons({{Keys::Diamond, 499}}, 2));  // the 500 one in the centre
    rig.world.Step();
    Skerrit::MaskIcon* icon = rig.icons[2];
    const Engine::Vec3 home = icon->transform()->position();
    rig.Tap(rig.ButtonOf(icon));
    rig.world.Step(2);
    // A second tap 20 frames in starts the shake again from where the first began.
    float reach = 0;
    int back = -1;  // the frame the icon is home again
    for (int frame = 0; frame < 120 && back < 0; ++frame) {
        if (frame == 20) rig.Tap(rig.ButtonOf(icon));
        rig.world.Step();
        const Engine::Vec3 at = icon->transform()->position();
        reach = std::max(reach, Distance(at, home));
        if (frame > 22 && at == home) back = frame;
    }
    EXPECT_GT(reach, 3.f);
    EXPECT_LE(reach, 10 * std::sqrt(2.f) + 1e-3f) << "strength 10 on each axis";
    const int click = 21;  // the finger lifts in the frame after it came down
    EXPECT_NEAR(back, click + 59, 1) << "the second shake runs its full second";
    EXPECT_EQ(rig.gm->diamond(), 499);
    EXPECT_EQ(rig.OnDisk("MaskCrown"), std::nullopt);
    EXPECT_EQ(rig.OnDisk(Keys::Mask), std::nullopt);
}

// A step while an icon shakes, and a tap on an icon while it slides: the icon ends in its
// slot either way.
TEST(MaskIcon, AShakeAndAStepTogetherEndInTheSlot) {
    for (bool shakeFirst : {true, false}) {
        SCOPED_TRACE(shakeFirst ? "shake, then step" : "step, then shake");
        ShopRig rig(FiveIcons());
        rig.world.Step();
        Skerrit::MaskIcon* icon = rig.icons[4];  // at 100 with no diamonds; the left neighbour
        const float y = rig.items[4]->anchorOffset().y;
        if (shakeFirst) {
            rig.Tap(rig.ButtonOf(icon));
            rig.world.StepSeconds(0.3f);
            rig.Tap(rig.next());  // the left neighbour comes to the centre
        } else {
            rig.Tap(rig.next());
            rig.world.Step(4);
            rig.Tap(rig.ButtonOf(icon));
        }
        rig.world.StepSeconds(1.5f);
        EXPECT_EQ(rig.carousel->current.get(), rig.items[4]);
        EXPECT_FLOAT_EQ(rig.X(4), 0);
        EXPECT_FLOAT_EQ(rig.items[4]->anchorOffset().y, y);
        EXPECT_FLOAT_EQ(rig.Scale(4), 1);
    }
}

}  // namespace
