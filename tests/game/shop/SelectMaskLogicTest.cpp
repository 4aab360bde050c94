// The carousel: its five slots, wrapping both ways, the steps through the real buttons, the
// rest after a step, and its listeners.
#include <gtest/gtest.h>

#include "game/shop/ShopRig.h"

using namespace SkerritTest;

namespace {

constexpr float p = ShopRig::kSpacing;
constexpr int kSeven = 7;

// Once the tweens have settled: the five slots are filled and active, with scales 0, 0.5,
// 1, 0.5, 0 and the three shown at -p, 0, p. An item that has just entered an outer slot
// stays wherever it was, unseen at size zero, until a step grows it; at the first frame the
// outer ones stand at -2p and 2p.
void ExpectSettled(const ShopRig& rig, std::vector<int> slots, bool firstFrame = false) {
    ASSERT_EQ(rig.Slots(), slots);
    const float xs[] = {-2 * p, -p, 0, p, 2 * p};
    const float scales[] = {0, 0.5f, 1, 0.5f, 0};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int item = slots[size_t(k)];
        if (firstFrame || (k > 0 && k < 4)) {
            EXPECT_FLOAT_EQ(rig.X(item), xs[k]);
        }
        EXPECT_FLOAT_EQ(rig.Scale(item), scales[k]);
        EXPECT_TRUE(rig.Active(item));
    }
}

TEST(SelectMaskLogic, SevenItemsAtPositionZeroShowItemZeroBetweenSixAndOne) {
    ShopRig rig({PlainItems(kSeven)});
    rig.world.Step();
    ExpectSettled(rig, {5, 6, 0, 1, 2}, true);
    EXPECT_FALSE(rig.Active(3));
    EXPECT_FALSE(rig.Active(4));
    // Every item keeps its own anchored y.
    for (int i : {5, 6, 0, 1, 2}) EXPECT_FLOAT_EQ(rig.items[size_t(i)]->anchorOffset().y, 20);
}

TEST(SelectMaskLogic, GetPositionWrapsBothWays) {
    ShopRig rig({PlainItems(kSeven)});
    const std::pair<int, int> cases[] = {{0, 0}, {6, 6}, {7, 0}, {-1, 6}, {-7, 0}, {-8, 6}, {15, 1}, {-700, 0}};
    for (auto [index, item] : cases) EXPECT_EQ(rig.carousel->GetPosition(index), rig.items[size_t(item)]) << index;
}

TEST(SelectMaskLogic, AStartPositionFromTheSceneIsTakenModuloTheList) {
    ShopRig rig({PlainItems(kSeven), -9});  // -9 is item 5
    rig.world.Step();
    ExpectSettled(rig, {3, 4, 5, 6, 0}, true);
}

// Presses 0.25 s apart: each lands once the buttons are back but while the previous step's
// tweens still run.
TEST(SelectMaskLogic, SevenPressesEitherWayComeBackToTheFirstItem) {
    struct Case {
        bool next;
        std::vector<int> afterOne;  // the slots after the first press
        int endPosition;
    };
    const Case cases[] = {{true, {4, 5, 6, 0, 1}, -7}, {false, {6, 0, 1, 2, 3}, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next ? "next" : "previous");
        ShopRig rig({PlainItems(kSeven)});
        rig.world.Step();
        Corvala::Engine::Button* button = c.next ? rig.next() : rig.previous();
        for (int i = 0; i < kSeven; ++i) {
            rig.Tap(button);
            rig.world.StepSeconds(0.25f);
            if (i == 0) {
                rig.world.StepSeconds(0.2f);  // let the first one settle and look at it
                ExpectSettled(rig, c.afterOne);
            }
        }
        rig.world.StepSeconds(0.5f);
        EXPECT_EQ(rig.carousel->position, c.endPosition);
        ExpectSettled(rig, {5, 6, 0, 1, 2});
        // The item that left through an outer slot stays active, at size zero.
        EXPECT_FLOAT_EQ(rig.Scale(c.next ? 3 : 4), 0);
    }
}

TEST(SelectMaskLogic, ASecondPressWithinTheRestDoesNothing) {
    ShopRig rig({PlainItems(kSeven)});
    rig.world.Step();
    rig.Tap(rig.next());
    rig.world.Step(2);
    EXPECT_EQ(rig.carousel->position, -1);
    EXPECT_FALSE(rig.next()->IsInteractable());
    EXPECT_FALSE(rig.previous()->IsInteractable());
    rig.Tap(rig.previous());  // 0.05 s after the first
    rig.world.Step(5);
    rig.Tap(rig.next());  // 0.15 s after the first
    rig.world.Step(2);
    EXPECT_EQ(rig.carousel->position, -1);
    rig.world.StepSeconds(0.1f);
    EXPECT_TRUE(rig.next()->IsInteractable());
    EXPECT_TRUE(rig.previous()->IsInteractable());
    rig.Tap(rig.previous());
    rig.world.Step(2);
    EXPECT_EQ(rig.carousel->position, 0);
}

TEST(SelectMaskLogic, ListenersComeWithEnablingAndGoWithDisabling) {
    ShopRig rig({PlainItems(kSeven)});
    rig.world.Step();
    SceneObject* area = rig.carousel->object();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(rig.next()->clicked.Count(), 1);
        EXPECT_EQ(rig.previous()->clicked.Count(), 1);
        area->SetOwnActive(false);
        EXPECT_EQ(rig.next()->clicked.Count(), 0);
        EXPECT_EQ(rig.previous()->clicked.Count(), 0);
        area->SetOwnActive(true);
    }
    rig.world.Step();
    rig.Tap(rig.previous());
    rig.world.StepSeconds(0.5f);
    EXPECT_EQ(rig.carousel->position, 1) << "one press, one step";
}

TEST(SelectMaskLogic, AnEmptyListShowsNothingAndSwitchesItsButtonsOff) {
    ShopRig rig({});
    rig.world.Step();
    EXPECT_EQ(rig.carousel->GetPosition(3), nullptr);
    EXPECT_EQ(rig.carousel->current.get(), nullptr);
    EXPECT_FALSE(rig.next()->IsInteractable());
    EXPECT_EQ(rig.next()->clicked.Count(), 0);
    rig.carousel->OnClickedNext();  // even called directly, a step over nothing is harmless
    rig.world.StepSeconds(0.5f);
    EXPECT_EQ(rig.carousel->current.get(), nullptr);
}

}  // namespace
