// The contact search: after the tweens each frame, every overlap that begins between a
// trigger and another collider (both enabled, objects active) is reported once, to the
// components of both objects, through OnContactBegin. An overlap that ends, or a collider
// that is disabled or deactivated, forgets the pair, so a later overlap reports again.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Corvala::Engine {

class Collider;
class SceneObject;

class PhysicsWorld : public IStage {
public:
    PhysicsWorld();
    // Installs the physics service in a runtime (once) and returns it.
    static PhysicsWorld& InstallIn(Runtime& runtime);
    // The running runtime's physics, or null.
    static PhysicsWorld* Current();

    void Run(Runtime& runtime) override { FindContacts(runtime.scene()); }
    void OnSceneUnloaded() override { contacts_.clear(); }
    void FindContacts(Scene& scene);
    // A collider went away: its pairs are forgotten.
    void Forget(const Collider* c);

private:
    // Collider ids, lower first.
    struct Pair {
        uint64_t a, b;
        auto operator<=>(const Pair&) const = default;
    };
    // One live collider for the sweep: its bounds taken once per search.
    struct Entry {
        Rect2 bounds;
        const SceneObject* object;
        uint64_t id;
        uint32_t live;  // index in live_
        bool trigger;
    };
    void Deliver(SceneObject* to, Collider* other);

    std::vector<Pair> contacts_;  // sorted, for lookup
    // Scratch, kept between frames so steady play does not allocate.
    std::vector<Collider*> live_;
    std::vector<Entry> entries_;
    std::vector<Pair> now_;
    std::vector<std::pair<uint32_t, uint32_t>> beganAt_;  // live indices, lower first
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> began_;
    std::vector<Ref<Component>> deliverTo_;
};

}  // namespace Corvala::Engine
