// A small shop in a headless world: a canvas with a (switched off) screen layer, a carousel
// of plain items or mask icons between two arrows, a player with a mask drawer, and a run
// controller for the diamonds. Taps go through the real pointer dispatch.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerManager.h"
#include "game/shop/MaskIcon.h"
#include "game/shop/SelectMaskLogic.h"
#include "game/support/LevelScene.h"
#include "game/ui/CanvasManager.h"

namespace SkerritTest {

using namespace Corvala;
using Engine::SceneObject;
using Engine::UiElement;
using Engine::Vec2;

// One carousel item. With `icon` set it is a mask icon; `picture` names the sprite of its
// "Mask" child (none: the no-mask icon).
struct ItemPlan {
    // When false, MakeItem stops after the bare UiElement, so `price` and `picture` have no
    // effect.
    bool icon = false;
    int price = 0;
    std::optional<std::string> picture;
    std::string name;  // the object's name; "Item<i>" when empty
};

// What a test varies about the shop. The constructor copies it into the load callback, so changing
// the plan afterwards has no effect on the rig.
struct ShopPlan {
    std::vector<ItemPlan> items;
    int position = 0;
    // ShopRig writes and flushes these before Load, so components find them in the store from the
    // moment they are built.
    std::vector<std::pair<std::string, int>> stored;  // in the store before the scene loads
};

// Default plans only: no icon, and names filled in by MakeItem. PlainItems(3) gives Item0, Item1
// and Item2. A negative n would turn into a huge size_t.
inline std::vector<ItemPlan> PlainItems(int n) { return std::vector<ItemPlan>(size_t(n)); }

// The pointers are borrowed from the scene that `world` holds, and Build fills them during Load.
// The log sink captures `this`, so a rig has to stay at the address where it was constructed.
struct ShopRig {
    Skerrit::App::HeadlessHost world;
    Skerrit::SelectMaskLogic* carousel = nullptr;
    Skerrit::PlayerManager* player = nullptr;
    Skerrit::GameManager* gm = nullptr;
    Engine::SpriteDrawer* maskDrawer = nullptr;
    // Build appends in plan order, so items[i] was made from plan.items[i]. IndexOf and the
    // accessors by index rely on that.
    std::vector<UiElement*> items;
    // Plain items are skipped, so the indices can differ from those of `items`: for a plan of
    // plain, icon, icon, icons[0] is items[1].
    std::vector<Skerrit::MaskIcon*> icons;  // the items that are icons, in order
    std::vector<std::string> logLines;
    static constexpr float kSpacing = 176;

    explicit ShopRig(const ShopPlan& plan) {
        Engine::Log::SetEcho(false);
        // Added before Prefill and Load so that messages logged while the scene is built are kept
        // too. Each view is copied into a string, because it need not outlive the call.
        sink_ = Engine::Log::AddSink([this](Engine::LogLevel, std::string_view t) { logLines.emplace_back(t); });
        Skerrit::TestScene::Prefill(world, plan.stored);
        // `plan` is captured by value, so the callback does not depend on the caller's object.
        world.Load([this, plan](Engine::Scene& s) { Build(s, plan); });
    }
    // The sink goes first, while logLines still exists: members are destroyed only after this
    // body. Echo is switched on whatever it was before the rig.
    ~ShopRig() {
        Engine::Log::RemoveSink(sink_);
        Engine::Log::SetEcho(true);
    }

    Engine::Button* next() const { return carousel->buttonNext.get(); }
    Engine::Button* previous() const { return carousel->buttonPrevious.get(); }
    // MakeItem creates the button but does not assign icon->button, so this is of use only once
    // the icon has set that field itself.
    Engine::Button* ButtonOf(Skerrit::MaskIcon* icon) const { return icon->button.get(); }

    // A tap on the middle of what `o` shows, as laid out now.
    void Tap(const Engine::Component* c) { world.TapAt(ScreenCentre(c->object())); }

    // Lays the canvas out anew on every call, finds the node that belongs to `o`, and takes its
    // rectangle's centre through the node's transform to canvas space and then to screen space. A
    // fresh layout matters because the carousel moves and scales its items; a kept position could
    // hit a neighbour.
    Vec2 ScreenCentre(SceneObject* o) {
        auto* canvas = world.scene().FindFirst<Engine::Canvas>();
        const int w = world.runtime().screenWidth(), h = world.runtime().screenHeight();
        std::vector<Engine::UiNode> nodes;
        canvas->Layout(w, h, nodes);
        for (const auto& n : nodes)
            if (n.object == o) return canvas->ToScreen(n.toCanvas.Apply(n.rect.center()), w, h);
        // ADD_FAILURE does not stop the test: Tap still goes on and taps at the default point, so
        // later failures may only be a consequence of this one.
        ADD_FAILURE() << o->name << " is not laid out";
        return {};
    }

    // Compares by identity. Null gives -1 as well, since MakeItem puts no null in `items`.
    int IndexOf(const UiElement* item) const {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) return int(i);
        return -1;
    }
    // Item indices in the five slots, left to right.
    std::vector<int> Slots() const {
        // A slot that holds nothing reads as -1, so the result has five entries whatever the
        // length of the list.
        return {IndexOf(carousel->previousPrevious.get()), IndexOf(carousel->previous.get()),
                IndexOf(carousel->current.get()), IndexOf(carousel->next.get()), IndexOf(carousel->nextNext.get())};
    }
    // X, Scale and Active do not check the index, so a -1 from Slots() must not be passed on to
    // them.
    float X(int i) const { return items[size_t(i)]->anchorOffset().x; }
    float Scale(int i) const { return items[size_t(i)]->transform()->localScale().x; }
    // The item's own switch only; an inactive parent does not show here.
    bool Active(int i) const { return items[size_t(i)]->object()->ownActive(); }

    // Sees what was last flushed, so a value written but not yet flushed is missing or old here.
    std::optional<int> OnDisk(const std::string& key) { return Skerrit::TestScene::OnDisk(world, key); }

private:
    // Runs inside Load and wires by hand the references the components need. Objects made here but
    // not assigned to a field, such as an icon's select button, have to be found by the component
    // itself.
    void Build(Engine::Scene& s, const ShopPlan& plan) {
        SceneObject* root = s.CreateObject("Canvas");
        root->Add<Engine::Canvas>();
        // Only its object matters here (the player finds the icons under it); its HUD start-up
        // would want a whole screen.
        root->Add<Skerrit::CanvasManager>()->SetEnabled(false);
        SceneObject* area = s.CreateObject("Carousel", root);
        area->Add<UiElement>()->Place({0.5f, 0.5f}, {0, 0}, {1000, 600});
        carousel = area->Add<Skerrit::SelectMaskLogic>();
        carousel->position = plan.position;
        SceneObject* list = s.CreateObject("MaskList", area);
        list->Add<UiElement>()->Stretch();
        carousel->MaskListParent = list->Get<UiElement>();
        // Creation order is also the order of the children under the list, which keeps list order,
        // plan order and `items` the same.
        for (size_t i = 0; i < plan.items.size(); ++i) items.push_back(MakeItem(s, list, plan.items[i], int(i)));
        // Next stands on the left and previous on the right. The area is 1000 wide, so its half is
        // 500, and a 100-wide button centred at -450 covers -500 to -400, just inside the edge.
        carousel->buttonNext = MakeButton(s, area, "ButtonNext", {-450, 0}, {100, 100});
        carousel->buttonPrevious = MakeButton(s, area, "ButtonPrevious", {450, 0}, {100, 100});

        SceneObject* p = s.CreateObject("Player");
        SceneObject* maskObj = s.CreateObject("Mask", p);
        maskDrawer = maskObj->Add<Engine::SpriteDrawer>();
        player = p->Add<Skerrit::PlayerManager>();
        // The same drawer the rig exposes, so a test can read from maskDrawer what the player
        // wears.
        player->mask = maskDrawer;
        gm = s.CreateObject("GameManager")->Add<Skerrit::GameManager>();
    }

    static Engine::Button* MakeButton(Engine::Scene& s, SceneObject* parent, const char* name, Vec2 at, Vec2 size) {
        SceneObject* o = s.CreateObject(name, parent);
        o->Add<UiElement>()->Place({0.5f, 0.5f}, at, size);
        o->Add<Engine::UiImage>();
        return o->Add<Engine::Button>();
    }

    // Builds one item and returns its UiElement for `items`. An icon is also added to `icons`, as
    // a side effect, once its children are in place.
    UiElement* MakeItem(Engine::Scene& s, SceneObject* list, const ItemPlan& plan, int i) {
        SceneObject* o = s.CreateObject(plan.name.empty() ? "Item" + std::to_string(i) : plan.name, list);
        auto* e = o->Add<UiElement>();
        // All items start on the same spot; spreading them out is left to the carousel.
        e->Place({0.5f, 0.5f}, {0, 20}, {150, 220});
        if (!plan.icon) return e;
        auto* icon = o->Add<Skerrit::MaskIcon>();
        icon->price = plan.price;
        SceneObject* nameObj = s.CreateObject("Name", o);
        nameObj->Add<UiElement>()->Place({0.5f, 0.5f}, {0, 90}, {140, 30});
        auto* label = nameObj->Add<Engine::Text>();
        label->color = {0.2f, 0.4f, 0.6f, 1};
        icon->texts.emplace_back(label);
        if (plan.picture) {
            // The child is named through MaskIcon's own constant, so a rename there carries over
            // to the rig.
            SceneObject* m = s.CreateObject(Skerrit::MaskIcon::kMaskChild, o);
            m->Add<UiElement>()->Place({0.5f, 0.5f}, {0, 20}, {100, 100});
            auto* img = m->Add<Engine::UiImage>();
            img->sprite = Engine::Sprite::Make(*plan.picture, Engine::Image(4, 4), 4);
            img->color = {0.9f, 0.8f, 0.7f, 1};
            // Keeps the picture from taking taps meant for what lies beneath it. It spans y -30 to
            // 70 and the select button -105 to -55, so the two do not overlap.
            img->takesPointer = false;
            icon->images.emplace_back(img);
            // Without a picture neither `images` nor spriteMask is set, which is what makes this
            // the no-mask icon.
            icon->spriteMask = img;
        }
        SceneObject* lock = s.CreateObject("Lock", o);
        lock->Add<UiElement>()->Place({0.5f, 0.5f}, {0, 20}, {60, 60});
        icon->lockImage = lock;
        SceneObject* b = s.CreateObject("ButtonSelect", o);
        b->Add<UiElement>()->Place({0.5f, 0.5f}, {0, -80}, {140, 50});
        b->Add<Engine::UiImage>();
        b->Add<Engine::Button>();
        SceneObject* bl = s.CreateObject("Label", b);
        // This label is left out of icon->texts, which gets only the name label from the rig.
        bl->Add<Engine::Text>();
        icons.push_back(icon);
        return e;
    }

    int sink_ = -1;
};

}  // namespace SkerritTest
