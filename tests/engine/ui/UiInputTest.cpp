// Taps through the runtime's touches to the UI: what a ray hits, which events go where,
// and when a button's listeners run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/PointerDispatch.h"
#include "engine/ui/UiTestScene.h"
#include "support/EngineHarness.h"

using namespace UiTest;
using Corvala::Testing::EngineHarness;

namespace {

// Build lays the button over pixels x 170..370, y 718..818. (300, 760) falls within both ranges,
// while (500, 900) is past the right edge and below the bottom one.
constexpr Vec2 kInButton{300, 760}, kOutside{500, 900};

// The order of the members matters: ui is bound from w.pointers(), so w has to be declared, and
// thus constructed, before it. The harness gets the size kW x kH because the pixel positions used
// by the tests hold for that screen.
struct UiWorld {
    EngineHarness w{[] {
        EngineHarness::Options o;
        o.width = kW;
        o.height = kH;
        return o;
    }()};
    PointerDispatch& ui = w.pointers();
    Handles h;
    int clicks = 0;
    UiWorld() {
        w.Load([this](Scene& s) {
            Build(s, h);
            // This counter is the button's first listener, so a listener count in a test includes
            // it and a click adds 1 before what later listeners add.
            h.button->clicked.Add([this] { ++clicks; });
        });
        w.Step();
    }
    void Tap(Vec2 p) {
        w.TapAt(p);
        w.Step(3);
    }
    // A full-screen cover in its own group, drawn over the button.
    PanelGroup* Cover() {
        // Created after Build's children of the same canvas, so it is drawn above the button. Its
        // clear image still takes the ray, and the returned group lets a case change how it does
        // so.
        auto* o = w.scene().CreateObject("Cover", h.canvas->object());
        o->Add<UiElement>()->Stretch();
        o->Add<UiImage>()->color = Color::Clear();
        return o->Add<PanelGroup>();
    }
};

// Writes the events its object receives into a log it does not own. The log must be set before the
// first event, since the handlers use the pointer unchecked.
struct Recorder : Component,
                  IClickReceiver,
                  IPressReceiver,
                  IReleaseReceiver,
                  IPointerArriveReceiver,
                  IPointerLeaveReceiver {
    std::vector<std::string>* log = nullptr;
    void OnClick(const PointerInfo&) override { log->push_back("click"); }
    void OnPress(const PointerInfo&) override { log->push_back("down"); }
    void OnRelease(const PointerInfo&) override { log->push_back("up"); }
    void OnPointerArrive(const PointerInfo&) override { log->push_back("enter"); }
    void OnPointerLeave(const PointerInfo&) override { log->push_back("exit"); }
};

}  // namespace

TEST(UiInput, WhenATapClicksTheButton) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and get the
        // world as their argument.
        void (*arrange)(UiWorld&);
        Vec2 at;
        int clicks;
    };
    const Case cases[] = {
        {"inside", [](UiWorld&) {}, kInButton, 1},
        {"on its caption (labels let rays through)", [](UiWorld&) {}, {270, 768}, 1},
        {"outside", [](UiWorld&) {}, kOutside, 0},
        {"under a panel that blocks rays", [](UiWorld& u) { u.Cover(); }, kInButton, 0},
        {"under a panel that lets rays through", [](UiWorld& u) { u.Cover()->blocksPointer = false; }, kInButton, 1},
        {"under an inactive panel", [](UiWorld& u) { u.Cover()->object()->SetOwnActive(false); }, kInButton, 1},
        {"button not clickable", [](UiWorld& u) { u.h.button->interactable = false; }, kInButton, 0},
        {"in a group that refuses input",
         [](UiWorld& u) { u.h.button->object()->Add<PanelGroup>()->interactable = false; }, kInButton, 0},
        {"button inactive", [](UiWorld& u) { u.h.button->object()->SetOwnActive(false); }, kInButton, 0},
        {"moved away by its local x",
         [](UiWorld& u) {
             // 1000 canvas units are 500 pixels at the canvas scale of 0.5, far more than the
             // button's width of 200, so kInButton no longer lies on it.
             u.h.button->transform()->SetLocalPosition({1000, 0, 0});
         },
         kInButton, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so neither the click count nor the arrangement carries over
        // to the next.
        UiWorld u;
        c.arrange(u);
        u.Tap(c.at);
        EXPECT_EQ(u.clicks, c.clicks);
    }
}

TEST(UiInput, AGroupThatRefusesInputStillTakesTheRay) {
    UiWorld u;
    // blocksPointer stays as it was: refusing input and letting rays through are separate
    // settings, and this test tells them apart.
    u.Cover()->interactable = false;
    UiHit hit = u.ui.CastRay(u.w.scene(), kInButton, kW, kH);
    ASSERT_NE(hit.object, nullptr);
    EXPECT_EQ(hit.object->name, "Cover");
    EXPECT_FALSE(hit.acceptsInput);
    u.Tap(kInButton);
    EXPECT_EQ(u.clicks, 0);  // nothing under the cover is reached
}

TEST(UiInput, EventOrderAndClickNeedsUpOnTheSameObject) {
    UiWorld u;
    std::vector<std::string> log;
    // The recorder sits on the button's own object, so it hears the same events that make the
    // button click.
    u.h.button->object()->Add<Recorder>()->log = &log;
    const Scene& s = u.w.scene();

    // The dispatcher is called directly, with no frames between, so the log shows what down and up
    // alone produce. With no move in between, the exit comes last, after the click.
    u.ui.PointerDown(s, 1, kInButton, kW, kH);
    u.ui.PointerUp(s, 1, kInButton, kW, kH);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
    EXPECT_EQ(u.clicks, 1);

    // Dragged off before lifting: up, but no click, and the exit comes with the move.
    log.clear();
    u.ui.PointerDown(s, 1, kInButton, kW, kH);
    u.ui.PointerMove(s, 1, kOutside, kW, kH);
    // The release still goes to the button, where the press began, though the pointer is now
    // elsewhere. The count below stays at the 1 from the first tap.
    u.ui.PointerUp(s, 1, kOutside, kW, kH);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "exit", "up"}));
    EXPECT_EQ(u.clicks, 1);
}

TEST(UiInput, AListenerMayCloseTheScreenItClickedOn) {
    UiWorld u;
    // The listener deactivates the button and adds another listener while the list runs.
    u.h.button->clicked.Add([&u] {
        u.h.button->object()->SetOwnActive(false);
        // Were this listener run in the same click, the total would be 101 instead of 1.
        u.h.button->clicked.Add([&u] { u.clicks += 100; });
    });
    u.Tap(kInButton);
    EXPECT_EQ(u.clicks, 1);
    // The counter from UiWorld, the listener that closes the button, and the one it added.
    EXPECT_EQ(u.h.button->clicked.Count(), 3);
    u.h.button->clicked.Clear();
    EXPECT_EQ(u.h.button->clicked.Count(), 0);
}

TEST(UiInput, RemovingAListenerLeavesTheOthersAndTakesEffectFromTheNextClick) {
    UiWorld u;
    // Declared ahead of the listener, which captures it by reference: Add returns the id only
    // after the lambda is made, and the lambda reads it when the click comes.
    int id = 0;
    id = u.h.button->clicked.Add([&] {
        u.clicks += 10;
        EXPECT_TRUE(u.h.button->clicked.Remove(id));
    });
    u.Tap(kInButton);
    u.Tap(kInButton);
    // The first tap runs both listeners, 1 + 10; the second finds just the counter, 1 more, which
    // makes 12.
    EXPECT_EQ(u.clicks, 1 + 10 + 1);
    EXPECT_FALSE(u.h.button->clicked.Remove(id)) << "already gone";
    EXPECT_EQ(u.h.button->clicked.Count(), 1);
}

namespace {

// A full-screen image named "Over" under `parent`.
SceneObject* Over(Scene& s, SceneObject* parent) {
    auto* o = s.CreateObject("Over", parent);
    o->Add<UiElement>()->Stretch();
    o->Add<UiImage>()->color = Color::Clear();
    return o;
}

SceneObject* CanvasOfOrder(Scene& s, int order) {
    // Made without a parent, so it is a canvas of its own beside the one from Build, and later
    // than it. That decides the case where both have the same order.
    auto* c = s.CreateObject("Other Canvas");
    c->Add<Canvas>()->drawOrder = order;
    return c;
}

}  // namespace

TEST(UiInput, TheElementDrawnLastTakesTheRay) {
    struct Case {
        const char* name;
        void (*arrange)(Scene&, Handles&);
        const char* hit;
    };
    const Case cases[] = {
        {"a later sibling", [](Scene& s, Handles& h) { Over(s, h.canvas->object()); }, "Over"},
        {"moved before the button", [](Scene& s, Handles& h) { Over(s, h.canvas->object())->MoveToSiblingIndex(0); },
         "Button"},
        {"a child of the button", [](Scene& s, Handles& h) { Over(s, h.button->object()); }, "Over"},
        {"on a canvas drawn above", [](Scene& s, Handles&) { Over(s, CanvasOfOrder(s, 1)); }, "Over"},
        {"on a canvas drawn below", [](Scene& s, Handles&) { Over(s, CanvasOfOrder(s, -1)); }, "Button"},
        {"on a later canvas of the same order", [](Scene& s, Handles&) { Over(s, CanvasOfOrder(s, 0)); }, "Over"},
        {"on a switched-off canvas",
         [](Scene& s, Handles&) {
             // Kept in a variable because the canvas is switched off after the image has been put
             // on it.
             SceneObject* other = CanvasOfOrder(s, 1);
             Over(s, other);
             other->Get<Canvas>()->SetEnabled(false);
         },
         "Button"},
        {"under a switched-off canvas inside this one",
         [](Scene& s, Handles& h) {
             SceneObject* inner = s.CreateObject("Inner", h.canvas->object());
             // The outer canvas stays on; the disabled inner one is enough to take its image out
             // of the ray's way.
             inner->Add<Canvas>()->SetEnabled(false);
             Over(s, inner);
         },
         "Button"},
        {"moved onto a canvas drawn below",
         [](Scene& s, Handles& h) { Over(s, h.canvas->object())->SetParent(CanvasOfOrder(s, -1)); }, "Button"},
        {"switched off", [](Scene& s, Handles& h) { Over(s, h.canvas->object())->Get<UiImage>()->SetEnabled(false); },
         "Button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiWorld u;
        c.arrange(u.w.scene(), u.h);
        UiHit hit = u.ui.CastRay(u.w.scene(), kInButton, kW, kH);
        ASSERT_NE(hit.object, nullptr);
        // Where the button is expected, the hit is "Button" and not "Caption", although the
        // caption is stretched over it as its child.
        EXPECT_EQ(hit.object->name, c.hit);
    }
}
