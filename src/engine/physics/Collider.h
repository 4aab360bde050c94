// 2D box colliders, ray casts and trigger contacts.
//
// A collider follows its object's transform: its box is size x scale around
// position + offset, turned with the object; queries use the box's world bounds.
// Contacts: after the tweens each frame, every overlap that begins between a trigger and
// another collider (both enabled, objects active) is reported once, to the components of
// both objects, through OnContactBegin. An overlap that ends, or a collider that is
// disabled or deactivated, forgets the pair, so a later overlap reports again.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& o);
    bool trigger = false;
    Vec2 offset;
    uint64_t id() const { return id_; }
    virtual Rect2 WorldBounds() const = 0;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    uint64_t id_;
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    // Worked out again only when the transform moved or the box changed.
    Rect2 WorldBounds() const override;

private:
    struct Cached {
        const Transform* transform = nullptr;
        uint64_t moves = 0;
        Vec2 size, offset;
        Rect2 bounds;
    };
    mutable Cached cached_;
};

struct RayHit {
    Collider* collider = nullptr;
    Vec2 point;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics {
public:
    // Nearest collider (triggers too when hitTriggers) met by the ray; colliders listed in
    // ignore are left out. A ray that starts inside a box hits it at distance 0.
    static RayHit CastRay(Vec2 origin, Vec2 direction, float distance,
                          std::initializer_list<const Collider*> ignore = {}, bool hitTriggers = false);
};

}  // namespace Corvala::Engine
