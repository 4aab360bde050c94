// Events, class-wide and of one object: raise order, double subscription, unsubscribing
// during a raise, only the owner raising, class-wide lists kept per runtime, and handler
// tables following a component through its life cycle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

std::vector<std::string> g_calls;
using Calls = std::vector<std::string>;

struct Bus {
    static inline Event<Bus, int> event{"Test", kClassWide};
    Event<Bus, int> own{"Own"};  // an event of one object
    static void Raise(int v) { event.Raise(v); }
    static void Raise(const Event<Bus, int>& e, int v) { e.Raise(v); }
};

// Only the owner raises; anyone may subscribe and ask.
template <class E>
concept OutsiderRaises = requires(const E& e) {
    e.Raise(1);
};
template <class E>
concept OutsiderAsks = requires(const E& e) {
    e.HasSubscribers();
};
static_assert(!OutsiderRaises<Event<Bus, int>>);
static_assert(OutsiderAsks<Event<Bus, int>>);

// The rules below hold for either kind of event: the one under test.
Event<Bus, int>* g_event = nullptr;
void RaiseIt(int v) { Bus::Raise(*g_event, v); }

struct Handler {
    std::string name;
    bool removeSelf = false;
    Handler* removeOther = nullptr;
    Handler* addOther = nullptr;
    int raiseInside = 0;  // raises this once from inside the handler
    void On(int v) {
        g_calls.push_back(name + std::to_string(v));
        if (int inner = std::exchange(raiseInside, 0)) RaiseIt(inner);
        if (removeSelf) g_event->Unsubscribe<&Handler::On>(this);
        if (removeOther) g_event->Unsubscribe<&Handler::On>(removeOther);
        if (addOther) g_event->Subscribe<&Handler::On>(addOther);
    }
    void Other(int) { g_calls.push_back(name + "!"); }
};

enum class Kind { ClassWide, OfOneObject };
const char* NameOf(Kind k) { return k == Kind::ClassWide ? "ClassWide" : "OfOneObject"; }
void PrintTo(Kind k, std::ostream* os) { *os << NameOf(k); }

struct EventRules : ::testing::TestWithParam<Kind> {
    Runtime runtime;  // where the class-wide list lives
    Bus bus;
    void SetUp() override {
        g_calls.clear();
        g_event = GetParam() == Kind::ClassWide ? &Bus::event : &bus.own;
    }
    Event<Bus, int>& event() { return *g_event; }
};

INSTANTIATE_TEST_SUITE_P(Kinds, EventRules, ::testing::Values(Kind::ClassWide, Kind::OfOneObject),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_P(EventRules, RaiseCallsInOrderAndTwiceForADoubleSubscription) {
    Handler a{"a"}, b{"b"};
    event().Subscribe<&Handler::On>(&a);
    event().Subscribe<&Handler::On>(&b);
    event().Subscribe<&Handler::On>(&a);
    EXPECT_EQ(event().CountOf<&Handler::On>(&a), 2);
    RaiseIt(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1", "a1"}));
    g_calls.clear();
    event().Unsubscribe<&Handler::On>(&a);  // the latest one
    RaiseIt(2);
    EXPECT_EQ(g_calls, (Calls{"a2", "b2"}));
}

TEST_P(EventRules, UnsubscribeMatchesObjectAndOperation) {
    Handler a{"a"};
    event().Subscribe<&Handler::On>(&a);
    event().Unsubscribe<&Handler::Other>(&a);
    Handler b{"b"};
    event().Unsubscribe<&Handler::On>(&b);
    RaiseIt(3);
    EXPECT_EQ(g_calls, (Calls{"a3"}));
}

TEST_P(EventRules, ChangesDuringARaiseAffectOnlyLaterRaises) {
    Handler c{"c"};
    Handler a{"a", true, nullptr};
    Handler b{"b", false, &c};
    event().Subscribe<&Handler::On>(&a);
    event().Subscribe<&Handler::On>(&b);
    event().Subscribe<&Handler::On>(&c);
    RaiseIt(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1", "c1"})) << "the raise keeps its own list";
    g_calls.clear();
    RaiseIt(2);
    EXPECT_EQ(g_calls, (Calls{"b2"}));
    event().Unsubscribe<&Handler::On>(&b);
    EXPECT_FALSE(event().HasSubscribers());
    RaiseIt(3);  // nothing to call, nothing fails
}

// A change during a raise is made in the list an earlier raise held: raises in a row, and a
// raise inside a raise, each still keep the list they began with.
TEST_P(EventRules, ChangesDuringRaisesInARowAndInsideEachOtherLeaveEachRaiseItsList) {
    Handler b{"b"};
    Handler a{"a"}, n{"n"};
    a.addOther = &b;  // every raise adds one more b
    n.raiseInside = 9;
    event().Subscribe<&Handler::On>(&a);
    event().Subscribe<&Handler::On>(&n);
    RaiseIt(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "n1", "a9", "n9", "b9"}));
    for (int i = 2; i <= 3; ++i) {
        g_calls.clear();
        RaiseIt(i);
        const std::string v = std::to_string(i);
        Calls expected = {"a" + v, "n" + v};
        expected.insert(expected.end(), size_t(i), "b" + v);
        EXPECT_EQ(g_calls, expected) << "raise " << i;
    }
    EXPECT_EQ(event().Count(), 2 + 4);
}

// Changes outside a raise edit the list in place; one made inside must still leave the
// running raise its own list, also after earlier in-place edits.
TEST_P(EventRules, ASubscriptionDuringARaiseWaitsForTheNextOne) {
    Handler b{"b"}, c{"c"};
    Handler a{"a", true, nullptr};
    a.addOther = &c;
    event().Subscribe<&Handler::On>(&a);
    event().Subscribe<&Handler::On>(&b);
    RaiseIt(1);
    EXPECT_EQ(g_calls, (Calls{"a1", "b1"}));
    g_calls.clear();
    RaiseIt(2);
    EXPECT_EQ(g_calls, (Calls{"b2", "c2"}));

    event().Unsubscribe<&Handler::On>(&b);
    event().Unsubscribe<&Handler::On>(&c);
    EXPECT_FALSE(event().HasSubscribers());
    g_calls.clear();
    RaiseIt(3);
    EXPECT_TRUE(g_calls.empty());
    event().Subscribe<&Handler::On>(&a);
    event().Subscribe<&Handler::On>(&b);
    RaiseIt(4);
    EXPECT_EQ(g_calls, (Calls{"a4", "b4"}));
    EXPECT_EQ(event().Count(), 2) << "a went, c came";
}

// ---- Class-wide lists, per runtime ----

// Hears the class-wide bus while enabled, and notes which runtime was current when it heard.
class Ear : public Component {
public:
    std::vector<Runtime*>* heard = nullptr;
    HandlerTable Handlers() const override {
        static constexpr HandlerEntry table[] = {On<&Bus::event, &Ear::Hear>()};
        return table;
    }
    void Hear(int) { heard->push_back(&Runtime::Current()); }
};

// Raises the bus in every frame.
class Drum : public Component {
public:
    void OnFrame() override { Bus::Raise(1); }
};

TEST(ClassWideEvents, TwoRuntimesAliveAtOnceHearOnlyTheirOwnRaises) {
    std::vector<Runtime*> heardInFirst, heardInSecond;
    Runtime outer;  // made before both, and outlives them
    auto first = std::make_unique<EngineHarness>();
    first->Load([&](Scene& s) {
        s.CreateObject("ear")->Add<Ear>()->heard = &heardInFirst;
        s.CreateObject("drum")->Add<Drum>();
    });
    auto second = std::make_unique<EngineHarness>();  // the latest made, from here on
    second->Load([&](Scene& s) { s.CreateObject("ear")->Add<Ear>()->heard = &heardInSecond; });
    {
        Runtime::Scope in(first->runtime());
        EXPECT_EQ(Bus::event.Count(), 1);
    }
    EXPECT_EQ(Bus::event.Count(), 1) << "the second runtime's own list";

    first->Step(2);
    second->Step(3);
    EXPECT_EQ(heardInFirst, (std::vector<Runtime*>(2, &first->runtime())))
        << "raised and heard in the runtime whose frame ran";
    EXPECT_TRUE(heardInSecond.empty());

    // Either may go first; the other goes on, and so does the one made before both.
    Runtime* stays = &second->runtime();
    first.reset();
    EXPECT_EQ(&Runtime::Current(), stays);
    second->Step(1);
    EXPECT_TRUE(heardInSecond.empty());
    second.reset();
    EXPECT_EQ(&Runtime::Current(), &outer);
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

struct HandlerTableTest : ::testing::Test {
    void SetUp() override { g_calls.clear(); }
};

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
