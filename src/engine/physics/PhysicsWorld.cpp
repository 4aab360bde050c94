#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Corvala::Engine {

// Room for a busy scene's colliders and contacts from the start: the lists are kept from
// frame to frame, and growing them later would allocate in the middle of play.
PhysicsWorld::PhysicsWorld() {
    constexpr size_t kColliders = 512, kPairs = 64;
    contacts_.reserve(kPairs);
    now_.reserve(kPairs);
    beganAt_.reserve(kPairs);
    began_.reserve(kPairs);
    live_.reserve(kColliders);
    entries_.reserve(kColliders);
    deliverTo_.reserve(16);
}

PhysicsWorld& PhysicsWorld::InstallIn(Runtime& runtime) {
    if (auto* w = runtime.Find<PhysicsWorld>()) return *w;
    auto& w = runtime.Install<PhysicsWorld>();
    runtime.SetStage(Stage::Contacts, &w);
    return w;
}

PhysicsWorld* PhysicsWorld::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().Find<PhysicsWorld>() : nullptr;
}

namespace {
bool HasNaN(const Rect2& r) {
    return r.min.x != r.min.x || r.min.y != r.min.y || r.max.x != r.max.x || r.max.y != r.max.y;
}
}  // namespace

// Sort and sweep along x: the colliders come in every size (a platform, a wall taller than
// the view), which a sort handles without a cell size to tune, and the world has no edge.
// Things stacked at one x (a column of spikes) all meet in the sweep, but each meeting is a
// few compares of bounds taken once.
void PhysicsWorld::FindContacts(Scene& scene) {
    live_.clear();
    entries_.clear();
    for (auto* c : scene.Registered<Collider>()) {
        if (!c->enabledAndActive()) continue;
        Rect2 r = c->WorldBounds();
        // A NaN bound overlaps nothing, and would break the sort's ordering.
        if (!HasNaN(r)) entries_.push_back({r, c->object(), c->id(), uint32_t(live_.size()), c->trigger});
        live_.push_back(c);
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& l, const Entry& r) { return l.bounds.min.x < r.bounds.min.x; });
    now_.clear();
    beganAt_.clear();
    const Entry* first = entries_.data();
    const Entry* last = first + entries_.size();
    for (const Entry* e = first; e != last; ++e) {
        const Rect2 r = e->bounds;  // copied: the compiler cannot tell the pushes below leave it be
        // Every later entry starts at or right of e; once one starts past e's right edge, all do.
        for (const Entry* f = e + 1; f != last && f->bounds.min.x <= r.max.x; ++f) {
            // Rect2::Overlaps less the x test the loop made, y first: most of what the sweep
            // meets misses on y. No NaN here, so '>' is '!<='.
            if (f->bounds.min.y > r.max.y || r.min.y > f->bounds.max.y || r.min.x > f->bounds.max.x) continue;
            if (!e->trigger && !f->trigger) continue;
            if (e->object == f->object) continue;
            Pair p{std::min(e->id, f->id), std::max(e->id, f->id)};
            now_.push_back(p);
            if (!std::binary_search(contacts_.begin(), contacts_.end(), p))
                beganAt_.emplace_back(std::min(e->live, f->live), std::max(e->live, f->live));
        }
    }
    std::sort(now_.begin(), now_.end());
    // Reported in the order the all-pairs walk over the live list would meet them.
    std::sort(beganAt_.begin(), beganAt_.end());
    began_.clear();
    for (auto [ia, ib] : beganAt_) began_.emplace_back(live_[ia], live_[ib]);
    contacts_.swap(now_);
    // Report after the search so handlers that move things cannot upset it. Handlers may
    // make new contacts; those are found by the next frame's search.
    auto began = std::move(began_);
    for (auto& [ra, rb] : began) {
        Collider* a = ra.get();
        Collider* b = rb.get();
        if (!a || !b || !a->enabledAndActive() || !b->enabledAndActive()) continue;
        Deliver(a->object(), b);
        if (ra && rb && rb->enabledAndActive() && ra->enabledAndActive()) Deliver(b->object(), a);
    }
    began.clear();
    began_ = std::move(began);  // keep its storage for the next frame
}

void PhysicsWorld::Deliver(SceneObject* to, Collider* other) {
    deliverTo_.clear();
    for (auto& c : to->components()) deliverTo_.emplace_back(c.get());
    for (size_t k = 0; k < deliverTo_.size(); ++k)
        if (auto* c = deliverTo_[k].get(); c && c->enabledAndActive()) c->OnContactBegin(other);
}

void PhysicsWorld::Forget(const Collider* c) {
    uint64_t id = c->id();
    std::erase_if(contacts_, [id](const Pair& p) { return p.a == id || p.b == id; });
}

}  // namespace Corvala::Engine
