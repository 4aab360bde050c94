#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Corvala::Engine {

PhysicsWorld& PhysicsWorld::InstallIn(Runtime& runtime) {
    if (auto* w = runtime.Find<PhysicsWorld>()) return *w;
    auto& w = runtime.Install<PhysicsWorld>();
    runtime.SetStage(Stage::Contacts, &w);
    return w;
}

PhysicsWorld* PhysicsWorld::Current() { return Runtime::HasCurrent() ? Runtime::Current().Find<PhysicsWorld>() : nullptr; }

void PhysicsWorld::FindContacts(Scene& scene) {
    live_.clear();
    for (auto* c : scene.Registered<Collider>())
        if (c->enabledAndActive()) live_.push_back(c);
    now_.clear();
    began_.clear();
    for (size_t i = 0; i < live_.size(); ++i) {
        for (size_t j = i + 1; j < live_.size(); ++j) {
            Collider* a = live_[i];
            Collider* b = live_[j];
            if (!a->trigger && !b->trigger) continue;
            if (a->object() == b->object()) continue;
            if (!a->WorldBounds().Overlaps(b->WorldBounds())) continue;
            Pair p{std::min(a->id(), b->id()), std::max(a->id(), b->id())};
            now_.push_back(p);
            if (std::find(contacts_.begin(), contacts_.end(), p) == contacts_.end()) began_.emplace_back(a, b);
        }
    }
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
