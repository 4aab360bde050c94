// The shop as the game builds it tells the player what they need to choose: the diamonds
// on its own panel, a mark on the chosen mask, and a dimmed price where the diamonds fall
// short. All three follow a purchase and a selection at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/core/SettingsKeys.h"
#include "game/shop/MaskIcon.h"
#include "game/ui/CanvasManager.h"

using namespace Corvala;
using Skerrit::MaskIcon;
namespace Keys = Skerrit::SettingsKeys;

namespace {

struct Shop {
    Skerrit::App::HeadlessHost host;
    std::vector<MaskIcon*> icons;  // in the order of the player's mask list

    explicit Shop(int diamonds) {
        Engine::Log::SetEcho(false);
        host.store().WriteInt(Keys::Diamond, diamonds);
        host.LoadGame();
        host.Step(60);
        Skerrit::CanvasManager* cm = host.scene().FindFirst<Skerrit::CanvasManager>();
        cm->OnClickedButtonMask();
        host.Step(70);  // faded in
        icons = cm->object()->FindAllInTree<MaskIcon>(true);
    }
    ~Shop() { Engine::Log::SetEcho(true); }

    std::optional<Skerrit::App::UiItem> Item(const std::string& name) {
        for (auto& item : host.world().UiItems())
            if (item.name == name) return item;
        return std::nullopt;
    }
    // Which icons show the mark of the choice.
    std::vector<size_t> Marked() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < icons.size(); ++i) {
            const Engine::SceneObject* mark = icons[i]->object()->FindChild("Chosen");
            if (mark && mark->ownActive()) out.push_back(i);
        }
        return out;
    }
    // The opacity of an icon's price (its button's label and face); both must agree.
    float PriceAlpha(size_t i) const {
        const Engine::SceneObject* button = icons[i]->button->object();
        const float label = icons[i]->buttonText->color.a, face = button->Get<Engine::UiImage>()->color.a;
        EXPECT_EQ(label, face) << i;
        return label;
    }
};

}  // namespace

TEST(ShopMarks, TheCountTheChoiceAndWhatIsOutOfReachShowAndFollowEachClick) {
    Shop shop(120);
    ASSERT_GE(shop.icons.size(), 4u);
    ASSERT_EQ(shop.icons[0]->price, 0);  // no mask, worn from the start
    ASSERT_EQ(shop.icons[1]->price, 50);
    ASSERT_EQ(shop.icons[2]->price, 100);
    // The carousel shows the last two, the first three: the others have not woken yet.
    const size_t last = shop.icons.size() - 1;
    ASSERT_EQ(shop.icons[last]->price, 500);

    auto count = shop.Item("ShopDiamondText");
    ASSERT_TRUE(count) << "the shop's panel shows the diamonds";
    EXPECT_TRUE(count->active);
    EXPECT_GT(count->opacity, 0.99f);
    EXPECT_EQ(count->text, "x 120");
    EXPECT_EQ(shop.Marked(), std::vector<size_t>{0});
    EXPECT_EQ(shop.PriceAlpha(0), 1);
    EXPECT_EQ(shop.PriceAlpha(2), 1) << "100 of 120";
    EXPECT_EQ(shop.PriceAlpha(last), MaskIcon::kLockedAlpha) << "500 of 120";
    // Texts stay as they are: only their look changes.
    EXPECT_EQ(shop.icons[0]->buttonText->text, "SELECT");
    EXPECT_EQ(shop.icons[last]->buttonText->text, "UNLOCK 500");

    // Buying the 100 leaves 20: the 50 is out of reach now, the bought one is the choice.
    shop.icons[2]->OnClicked();
    shop.host.Step(1);
    EXPECT_EQ(shop.host.store().ReadInt(Keys::Mask, -1), 2);
    EXPECT_EQ(shop.Item("ShopDiamondText")->text, "x 20");
    EXPECT_EQ(shop.Marked(), std::vector<size_t>{2});
    EXPECT_EQ(shop.PriceAlpha(1), MaskIcon::kLockedAlpha);
    EXPECT_EQ(shop.PriceAlpha(2), 1) << "unlocked: nothing more to pay";

    // Choosing no mask again moves the mark back; a mask out of reach only shakes.
    shop.icons[0]->OnClicked();
    shop.icons[last]->OnClicked();
    shop.host.Step(1);
    EXPECT_EQ(shop.Marked(), std::vector<size_t>{0});
    EXPECT_EQ(shop.host.store().ReadInt(Keys::Mask, -1), 0);
}
