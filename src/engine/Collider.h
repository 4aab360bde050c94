// 2D box colliders, ray casts and trigger contacts.
//
// A collider follows its object's transform: its box is size x scale around
// position + offset, turned with the object; queries use the box's world bounds.
// Contacts: after the tweens each frame, every overlap that begins between a trigger and
// another collider (both enabled, objects active) is reported once, to the components of
// both objects, through OnTriggerEnter2D. An overlap that ends, or a collider that is
// disabled or deactivated, forgets the pair, so a later overlap reports again.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/Component.h"
#include "engine/Math.h"

namespace Corvala::Engine {

struct Rect2 {
    Vec2 min, max;
    bool Overlaps(const Rect2& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
};

class Collider2D : public Component {
public:
    Collider2D();
    Collider2D(const Collider2D& o);
    bool isTrigger = false;
    Vec2 offset;
    uint64_t id() const { return id_; }
    virtual Rect2 WorldBounds() const = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t id_;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};
    Rect2 WorldBounds() const override;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    // Nearest collider (triggers too when hitTriggers) met by the ray; colliders listed in
    // ignore are left out. A ray that starts inside a box hits it at distance 0.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance,
                                std::initializer_list<const Collider2D*> ignore = {}, bool hitTriggers = false);
};

}  // namespace Corvala::Engine
