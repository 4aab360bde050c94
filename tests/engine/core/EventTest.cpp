// Class-wide events: raise order, double subscription, unsubscribing during a raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

using Corvala::Engine::Event;

namespace {

std::vector<std::string> g_calls;
Event<int> g_event{"Test"};

struct Handler {
    std::string name;
    bool removeSelf = false;
    Handler* removeOther = nullptr;
    void On(int v) {
        g_calls.push_back(name + std::to_string(v));
        if (removeSelf) g_event.Unsubscribe<&Handler::On>(this);
        if (removeOther) g_event.Unsubscribe<&Handler::On>(removeOther);
    }
    void Other(int) { g_calls.push_back(name + "!"); }
};

struct EventTest : ::testing::Test {
    void SetUp() override {
        g_calls.clear();
        g_event.Clear();
    }
    void TearDown() override { g_event.Clear(); }
};

TEST_F(EventTest, RaiseCallsInOrderAndTwiceForADoubleSubscription) {
    Handler a{"a"}, b{"b"};
    g_event.Subscribe<&Handler::On>(&a);
    g_event.Subscribe<&Handler::On>(&b);
    g_event.Subscribe<&Handler::On>(&a);
    g_event.Raise(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "b1", "a1"}));
    g_calls.clear();
    g_event.Unsubscribe<&Handler::On>(&a);  // the latest one
    g_event.Raise(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a2", "b2"}));
}

TEST_F(EventTest, UnsubscribeMatchesObjectAndOperation) {
    Handler a{"a"};
    g_event.Subscribe<&Handler::On>(&a);
    g_event.Unsubscribe<&Handler::Other>(&a);
    Handler b{"b"};
    g_event.Unsubscribe<&Handler::On>(&b);
    g_event.Raise(3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a3"}));
}

TEST_F(EventTest, ChangesDuringARaiseAffectOnlyLaterRaises) {
    Handler c{"c"};
    Handler a{"a", true, nullptr};
    Handler b{"b", false, &c};
    g_event.Subscribe<&Handler::On>(&a);
    g_event.Subscribe<&Handler::On>(&b);
    g_event.Subscribe<&Handler::On>(&c);
    g_event.Raise(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "b1", "c1"})) << "the raise keeps its own list";
    g_calls.clear();
    g_event.Raise(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b2"}));
    g_event.Unsubscribe<&Handler::On>(&b);
    EXPECT_FALSE(g_event.HasSubscribers());
    g_event.Raise(3);  // nothing to call, nothing fails
}

}  // namespace
