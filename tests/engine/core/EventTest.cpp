// Class-wide events: raise order, double subscription, unsubscribing during a raise, only the
// owner raising, and handler tables following a component through its life cycle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

std::vector<std::string> g_calls;
using Calls = std::vector<std::string>;

struct Bus {
    static inline Event<Bus, int> event{"Test"};
    static void Raise(int v) { event.Raise(v); }
    static void Clear() { event.Clear(); }
};

// Only the owner raises or clears; anyone may subscribe and ask.
template <class E>
concept OutsiderRaises = requires(const E& e) {
    e.Raise(1);
};
template <class E>
concept OutsiderClears = requires(E& e) {
    e.Clear();
};
template <class E>
concept OutsiderAsks = requires(const E& e) {
    e.HasSubscribers();
};
static_assert(!OutsiderRaises<Event<Bus, int>>);
static_assert(!OutsiderClears<Event<Bus, int>>);
static_assert(OutsiderAsks<Event<Bus, int>>);

struct Handler {
    std::string name;
    bool removeSelf = false;
    Handler* removeOther = nullptr;
    Handler* addOther = nullptr;
    int raiseInside = 0;  // raises this once from inside the handler
    void On(int v) {
        g_calls.push_back(name + std::to_string(v));
        if (int inner = std::exchange(raiseInside, 0)) Bus::Raise(inner);
        if (removeSelf) Bus::event.Unsubscribe<&Handler::On>(this);
        if (removeOther) Bus::event.Unsubscribe<&Handler::On>(removeOther);
        if (addOther) Bus::event.Subscribe<&Handler::On>(addOther);
    }
    void Other(int) { g_calls.push_back(name + "!"); }
};

struct EventTest : ::testing::Test {
    void SetUp() override {
        g_calls.clear();
        Bus::Clear();
    }
    void TearDown() override { Bus::Clear(); }
};

TEST_F(EventTest, RaiseCallsInOrderAndTwiceForADoubleSubscription) {
    Handler a{"a"}, b{"b"};
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Subscribe<&Handler::On>(&b);
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::Raise(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1", "a1"}));
    g_calls.clear();
    Bus::event.Unsubscribe<&Handler::On>(&a);  // the latest one
    Bus::Raise(2);
    EXPECT_EQ(g_calls, (Calls{"a2", "b2"}));
}

TEST_F(EventTest, UnsubscribeMatchesObjectAndOperation) {
    Handler a{"a"};
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Unsubscribe<&Handler::Other>(&a);
    Handler b{"b"};
    Bus::event.Unsubscribe<&Handler::On>(&b);
    Bus::Raise(3);
    EXPECT_EQ(g_calls, (Calls{"a3"}));
}

TEST_F(EventTest, ChangesDuringARaiseAffectOnlyLaterRaises) {
    Handler c{"c"};
    Handler a{"a", true, nullptr};
    Handler b{"b", false, &c};
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Subscribe<&Handler::On>(&b);
    Bus::event.Subscribe<&Handler::On>(&c);
    Bus::Raise(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1", "c1"})) << "the raise keeps its own list";
    g_calls.clear();
    Bus::Raise(2);
    EXPECT_EQ(g_calls, (Calls{"b2"}));
    Bus::event.Unsubscribe<&Handler::On>(&b);
    EXPECT_FALSE(Bus::event.HasSubscribers());
    Bus::Raise(3);  // nothing to call, nothing fails
}

// A change during a raise is made in the list an earlier raise held: raises in a row, and a
// raise inside a raise, each still keep the list they began with.
TEST_F(EventTest, ChangesDuringRaisesInARowAndInsideEachOtherLeaveEachRaiseItsList) {
    Handler b{"b"};
    Handler a{"a"}, n{"n"};
    a.addOther = &b;  // every raise adds one more b
    n.raiseInside = 9;
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Subscribe<&Handler::On>(&n);
    Bus::Raise(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "n1", "a9", "n9", "b9"}));
    for (int i = 2; i <= 3; ++i) {
        g_calls.clear();
        Bus::Raise(i);
        const std::string v = std::to_string(i);
        Calls expected = {"a" + v, "n" + v};
        expected.insert(expected.end(), size_t(i), "b" + v);
        EXPECT_EQ(g_calls, expected) << "raise " << i;
    }
    EXPECT_EQ(Bus::event.Count(), 2 + 4);
}

// Changes outside a raise edit the list in place; one made inside must still leave the
// running raise its own list, also after earlier in-place edits.
TEST_F(EventTest, ASubscriptionDuringARaiseWaitsForTheNextOne) {
    Handler b{"b"}, c{"c"};
    Handler a{"a", true, nullptr};
    a.addOther = &c;
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Subscribe<&Handler::On>(&b);
    Bus::Raise(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1"}));
    g_calls.clear();
    Bus::Raise(2);
    EXPECT_EQ(g_calls, (Calls{"b2", "c2"}));

    Bus::event.Unsubscribe<&Handler::On>(&b);
    Bus::event.Unsubscribe<&Handler::On>(&c);
    EXPECT_FALSE(Bus::event.HasSubscribers());
    g_calls.clear();
    Bus::Raise(3);
    EXPECT_TRUE(g_calls.empty());
    Bus::event.Subscribe<&Handler::On>(&a);
    Bus::event.Subscribe<&Handler::On>(&b);
    Bus::Raise(4);
    EXPECT_EQ(g_calls, (Calls{"a4", "b4"}));
    EXPECT_EQ(Bus::event.Count(), 2) << "a went, c came";
}

// ---- Handler tables ----

// Hears the bus twice over, through two handlers listed in this order.
class Listener : public Component {
public:
    std::string tag;
    bool oneShot = false;  // the first handler takes itself off at its first call

    HandlerTable Handlers() const override {
        static constexpr HandlerEntry table[] = {
            On<&Bus::event, &Listener::First>(),
            On<&Bus::event, &Listener::Second>(),
        };
        return table;
    }
    // What the component's own steps see of its registrations.
    void OnEnabled() override { g_calls.push_back(tag + ".OnEnabled " + std::to_string(Bus::event.Count())); }
    void OnDisabled() override { g_calls.push_back(tag + ".OnDisabled " + std::to_string(Bus::event.Count())); }

    void First(int) {
        g_calls.push_back(tag + ".First");
        if (oneShot) Bus::event.Unsubscribe<&Listener::First>(this);
    }
    void Second(int) { g_calls.push_back(tag + ".Second"); }
};

// Inherits its table; registrations are keyed on the class that declares the handler.
class Heir : public Listener {};

// Lists one handler twice.
class Echo : public Component {
public:
    HandlerTable Handlers() const override {
        static constexpr HandlerEntry table[] = {On<&Bus::event, &Echo::Hear>(), On<&Bus::event, &Echo::Hear>()};
        return table;
    }
    void Hear(int) { g_calls.push_back("echo"); }
};

using HandlerTableTest = EventTest;

Calls RaiseAndTake() {
    g_calls.clear();
    Bus::Raise(0);
    Calls out = g_calls;
    g_calls.clear();
    return out;
}

// a sits under a parent; b on its own object, enabled after a.
struct TwoListeners {
    EngineHarness world;
    Listener* a = nullptr;
    Listener* b = nullptr;
    SceneObject* aParent = nullptr;

    explicit TwoListeners(bool aOneShot = false) {
        world.Load([&](Scene& s) {
            aParent = s.CreateObject("aParent");
            a = s.CreateObject("a", aParent)->Add<Listener>();
            a->tag = "a";
            a->oneShot = aOneShot;
            b = s.CreateObject("b")->Add<Listener>();
            b->tag = "b";
        });
    }
};

TEST_F(HandlerTableTest, ConnectsInDeclaredOrderBeforeOnEnabledAndDisconnectsBeforeOnDisabled) {
    TwoListeners t;
    EXPECT_EQ(g_calls, (Calls{"a.OnEnabled 2", "b.OnEnabled 4"}));
    EXPECT_EQ(RaiseAndTake(), (Calls{"a.First", "a.Second", "b.First", "b.Second"}));
    t.a->SetEnabled(false);
    EXPECT_EQ(g_calls, (Calls{"a.OnDisabled 2"}));
}

TEST_F(HandlerTableTest, EveryWayOffDisconnectsAndEveryWayBackReconnectsOnce) {
    struct Case {
        const char* how;
        std::function<void(TwoListeners&, bool)> set;  // on or off
        bool comesBack;
    };
    const Case cases[] = {
        {"own active", [](TwoListeners& t, bool on) { t.a->object()->SetOwnActive(on); }, true},
        {"parent active", [](TwoListeners& t, bool on) { t.aParent->SetOwnActive(on); }, true},
        {"enabled", [](TwoListeners& t, bool on) { t.a->SetEnabled(on); }, true},
        {"object destroyed",
         [](TwoListeners& t, bool) {
             t.world.scene().Destroy(t.a->object());
             t.world.Step();
         },
         false},
        {"component destroyed",
         [](TwoListeners& t, bool) {
             t.world.scene().Destroy(t.a);
             t.world.Step();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TwoListeners t;
        for (int cycle = 0; cycle < (c.comesBack ? 3 : 1); ++cycle) {
            c.set(t, false);
            EXPECT_EQ(Bus::event.Count(), 2);
            EXPECT_EQ(RaiseAndTake(), (Calls{"b.First", "b.Second"}));
            if (!c.comesBack) break;
            c.set(t, true);
            EXPECT_EQ(Bus::event.Count(), 4) << "no doubled handlers after cycle " << cycle;
            // Back behind the component that stayed, as a fresh subscription is.
            EXPECT_EQ(RaiseAndTake(), (Calls{"b.First", "b.Second", "a.First", "a.Second"}));
        }
    }
    EXPECT_FALSE(Bus::event.HasSubscribers()) << "each world took its handlers with it";
}

TEST_F(HandlerTableTest, SelfRemovingHandlerLeavesOthersAloneThroughDisableAndBack) {
    TwoListeners t(/*aOneShot=*/true);
    EXPECT_EQ(RaiseAndTake(), (Calls{"a.First", "a.Second", "b.First", "b.Second"}));
    EXPECT_EQ(RaiseAndTake(), (Calls{"a.Second", "b.First", "b.Second"}));
    // Disabling takes off a registration that is already gone: nothing else goes with it.
    t.a->SetEnabled(false);
    EXPECT_EQ(RaiseAndTake(), (Calls{"b.First", "b.Second"}));
    t.a->SetEnabled(true);
    EXPECT_EQ(RaiseAndTake(), (Calls{"b.First", "b.Second", "a.First", "a.Second"}));
}

TEST_F(HandlerTableTest, HandCalledUnsubscribeFindsATableRegistrationThroughASubclass) {
    EngineHarness world;
    Heir* heir = nullptr;
    world.Load([&](Scene& s) {
        heir = s.CreateObject("heir")->Add<Heir>();
        heir->tag = "h";
    });
    Bus::event.Unsubscribe<&Listener::First>(heir);
    EXPECT_EQ(RaiseAndTake(), (Calls{"h.Second"}));
    world.scene().Destroy(heir->object());
    world.Step();
    EXPECT_FALSE(Bus::event.HasSubscribers());
}

TEST_F(HandlerTableTest, ALineListedTwiceRunsTwiceAndGoesTwice) {
    EngineHarness world;
    Echo* echo = nullptr;
    world.Load([&](Scene& s) { echo = s.CreateObject("echo")->Add<Echo>(); });
    EXPECT_EQ(RaiseAndTake(), (Calls{"echo", "echo"}));
    echo->SetEnabled(false);
    EXPECT_FALSE(Bus::event.HasSubscribers());
}

}  // namespace
