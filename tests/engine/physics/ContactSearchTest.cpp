// The contact search against a plain walk over every pair: the same contacts, heard in the
// same order, over moving random layouts; touching edges; handlers that switch colliders off
// mid-delivery; bounds that are NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

// Who heard of whom: the hearing object's name and the other collider's object's name.
using Heard = std::vector<std::pair<std::string, std::string>>;

class Recorder : public Component {
public:
    Heard* log = nullptr;
    void OnContactBegin(Collider* other) override { log->emplace_back(object()->name, other->object()->name); }
};

// Today's rule, pair by pair: live colliders in registration order, i < j, at least one
// trigger, two objects, bounds overlapping; reported when the pair was not in contact before.
class AllPairs {
public:
    Heard Search(Scene& s) {
        std::vector<Collider*> live;
        for (auto* c : s.Registered<Collider>())
            if (c->enabledAndActive()) live.push_back(c);
        std::set<std::pair<uint64_t, uint64_t>> now;
        Heard heard;
        for (size_t i = 0; i < live.size(); ++i)
            for (size_t j = i + 1; j < live.size(); ++j) {
                Collider *a = live[i], *b = live[j];
                if ((!a->trigger && !b->trigger) || a->object() == b->object()) continue;
                if (!a->WorldBounds().Overlaps(b->WorldBounds())) continue;
                const uint64_t ida = a->id(), idb = b->id();
                const std::pair key{std::min(ida, idb), std::max(ida, idb)};
                now.insert(key);
                if (contacts_.count(key)) continue;
                heard.emplace_back(a->object()->name, b->object()->name);
                heard.emplace_back(b->object()->name, a->object()->name);
            }
        contacts_ = std::move(now);
        return heard;
    }
    void Forget(const Collider* c) {
        std::erase_if(contacts_, [id = c->id()](const auto& p) { return p.first == id || p.second == id; });
    }

private:
    std::set<std::pair<uint64_t, uint64_t>> contacts_;
};

// prefix + k, built up rather than with operator+, which g++ 12 wrongly warns about.
std::string Named(const char* prefix, int k) {
    std::string s = prefix;
    s.append(std::to_string(k));
    return s;
}

struct Body {
    SceneObject* object;
    std::vector<BoxCollider*> boxes;
};

TEST(ContactSearchTest, FindsWhatEveryPairWouldInTheSameOrder) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto below = [&rng](uint32_t n) { return uint32_t(rng() % n); };
        // Positions and sizes on a quarter grid, so that edges often meet exactly.
        auto quarter = [&](int lo, int hi) { return 0.25f * float(lo + int(below(uint32_t(hi - lo + 1)))); };
        EngineHarness w;
        Heard log;
        std::vector<Body> bodies;
        w.Load([&](Scene& s) {
            for (int k = 0; k < 300; ++k) {
                Body b{s.CreateObject(Named("o", k)), {}};
                b.object->transform()->SetPosition({quarter(0, 160), quarter(0, 160), 0});
                if (below(20) == 0) b.object->transform()->SetEuler({0, 0, 30});
                b.object->Add<Recorder>()->log = &log;
                auto* box = b.object->Add<BoxCollider>();
                box->size = below(50) == 0 ? Vec2{8, 40} : Vec2{quarter(2, 16), quarter(2, 16)};
                box->trigger = below(10) < 3;
                b.boxes.push_back(box);
                if (below(8) == 0) {  // a second box on the same object, overlapping the first
                    auto* twin = b.object->Add<BoxCollider>();
                    twin->size = {1, 1};
                    twin->offset = {0.25f, 0};
                    twin->trigger = !box->trigger;
                    b.boxes.push_back(twin);
                }
                bodies.push_back(b);
            }
        });
        AllPairs expect;
        size_t total = 0;
        for (int frame = 0; frame < 120; ++frame) {
            SCOPED_TRACE(frame);
            for (auto& b : bodies) {
                if (below(3) != 0) continue;
                Vec3 p = b.object->transform()->position();
                b.object->transform()->SetPosition({p.x + quarter(-2, 2), p.y + quarter(-2, 2), 0});
            }
            // Switching off forgets the pairs, and switching on again registers last: the
            // order of the live list changes.
            for (int n = 0; n < 3; ++n) {
                Body& b = bodies[below(uint32_t(bodies.size()))];
                if (below(4) == 0) {
                    bool on = !b.object->ownActive();
                    if (!on)
                        for (auto* box : b.boxes)
                            if (box->enabledAndActive()) expect.Forget(box);
                    b.object->SetOwnActive(on);
                } else {
                    BoxCollider* box = b.boxes[below(uint32_t(b.boxes.size()))];
                    if (box->enabledAndActive()) expect.Forget(box);
                    box->SetEnabled(!box->enabled());
                }
            }
            Heard want = expect.Search(w.scene());
            log.clear();
            w.Step();
            ASSERT_EQ(log, want);
            total += want.size();
        }
        EXPECT_GT(total, 500u) << "the layouts should make plenty of contacts";
    }
}

TEST(ContactSearchTest, BoxesThatShareAnEdgeOrCornerTouch) {
    // A 1x1 trigger at the origin and a 1x1 solid at `at` (and the other way round).
    const float justOver = std::nextafter(1.f, 2.f);
    const struct {
        Vec2 at;
        bool touch;
    } cases[] = {
        {{1, 0}, true},   {{-1, 0}, true},        {{0, 1}, true},          {{0, -1}, true},        {{1, 1}, true},
        {{-1, -1}, true}, {{justOver, 0}, false}, {{0, -justOver}, false}, {{justOver, 1}, false}, {{0.5f, 0}, true},
    };
    for (auto c : cases) {
        for (bool triggerFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << (triggerFirst ? " trigger first" : ""));
            EngineHarness w;
            Heard log;
            w.Load([&](Scene& s) {
                for (int k = 0; k < 2; ++k) {
                    bool isTrigger = (k == 0) == triggerFirst;
                    SceneObject* o = s.CreateObject(isTrigger ? "trigger" : "solid");
                    o->transform()->SetPosition(isTrigger ? Vec3{0, 0, 0} : Vec3{c.at.x, c.at.y, 0});
                    o->Add<Recorder>()->log = &log;
                    auto* box = o->Add<BoxCollider>();
                    box->trigger = isTrigger;
                }
            });
            w.Step();
            EXPECT_EQ(log.size(), c.touch ? 2u : 0u);
        }
    }
}

// When the trigger hears of A, it switches off A or B (disables it, or destroys its object).
class SwitchOff : public Component {
public:
    Heard* log = nullptr;
    Collider* victim = nullptr;
    bool destroy = false;
    void OnContactBegin(Collider* other) override {
        log->emplace_back(object()->name, other->object()->name);
        if (other->object()->name != "A" || !victim) return;
        if (destroy)
            object()->scene()->DestroyAtOnce(victim->object());
        else
            victim->SetEnabled(false);
        victim = nullptr;
    }
};

TEST(ContactSearchTest, AColliderSwitchedOffByAHandlerHearsNoMore) {
    const struct {
        const char* victim;
        bool destroy;
        Heard heard;
    } cases[] = {
        {"A", false, {{"T", "A"}, {"T", "B"}, {"B", "T"}}},
        {"A", true, {{"T", "A"}, {"T", "B"}, {"B", "T"}}},
        {"B", false, {{"T", "A"}, {"A", "T"}}},
        {"B", true, {{"T", "A"}, {"A", "T"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.victim << (c.destroy ? " destroyed" : " disabled"));
        EngineHarness w;
        Heard log;
        BoxCollider* victim = nullptr;
        w.Load([&](Scene& s) {
            auto add = [&](const char* name, float x, bool trigger) {
                SceneObject* o = s.CreateObject(name);
                o->transform()->SetPosition({x, 0, 0});
                auto* box = o->Add<BoxCollider>();
                box->trigger = trigger;
                return box;
            };
            auto* t = add("T", 0, true);
            auto* a = add("A", -0.5f, false);
            auto* b = add("B", 0.5f, false);
            for (auto* box : {a, b}) box->object()->Add<Recorder>()->log = &log;
            auto* sw = t->object()->Add<SwitchOff>();
            sw->log = &log;
            sw->destroy = c.destroy;
            sw->victim = victim = std::string(c.victim) == "A" ? a : b;
        });
        w.Step();
        EXPECT_EQ(log, c.heard);
        if (!c.destroy) {
            log.clear();
            victim->SetEnabled(true);
            w.Step();
            EXPECT_EQ(log, (Heard{{"T", c.victim}, {c.victim, "T"}})) << "its pair was forgotten, so it reports again";
        }
    }
}

// Bounds from a collider of another shape that has gone wrong.
class NaNCollider : public Collider {
public:
    Rect2 WorldBounds() const override {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {{nan, -1}, {nan, 1}};
    }
};

TEST(ContactSearchTest, NaNBoundsOverlapNothingAndUpsetNoOtherPair) {
    // A chain of touching triggers, with a NaN collider registered between each two links.
    EngineHarness w;
    Heard log;
    w.Load([&](Scene& s) {
        for (int k = 0; k < 40; ++k) {
            SceneObject* o = s.CreateObject(Named("nan", k));
            o->Add<Recorder>()->log = &log;
            o->Add<NaNCollider>()->trigger = true;
            SceneObject* b = s.CreateObject(Named("box", k));
            b->transform()->SetPosition({float(k), 0, 0});
            b->Add<Recorder>()->log = &log;
            b->Add<BoxCollider>()->trigger = true;
        }
    });
    w.Step();
    Heard want;
    for (int k = 0; k + 1 < 40; ++k) {
        want.emplace_back(Named("box", k), Named("box", k + 1));
        want.emplace_back(Named("box", k + 1), Named("box", k));
    }
    EXPECT_EQ(log, want);
}

}  // namespace
