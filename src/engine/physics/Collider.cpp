/*
 * Registers colliders with their scene while they are enabled, works out world bounds for boxes
 * and casts rays against those bounds. CastRay walks the registered list, asks each eligible
 * collider for its axis-aligned bounds and keeps the nearest hit. Box bounds are cached and
 * recomputed only when the placement, size or offset changes.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace Corvala::Engine {

namespace {
uint64_t g_nextColliderId = 1;
}

Collider::Collider() : id_(g_nextColliderId++) {}
// A copy takes a new id, so a clone is never mistaken for its source.
Collider::Collider(const Collider& o) : Component(o), trigger(o.trigger), offset(o.offset), id_(g_nextColliderId++) {}

// Naming Collider as the kind puts derived colliders into the one list that CastRay reads.
void Collider::OnEnabled() { object()->scene()->Register<Collider>(this); }
void Collider::OnDisabled() {
    object()->scene()->Unregister<Collider>(this);
    if (auto* world = PhysicsWorld::Current()) world->Forget(this);
}

Rect2 BoxCollider::WorldBounds() const {
    const Transform* t = transform();
    // The move count also changes when a parent moves, because Moved marks the transforms below
    // it.
    if (cached_.transform == t && cached_.moves == t->moves() && cached_.size == size && cached_.offset == offset)
        return cached_.bounds;
    Vec2 h = size * 0.5f;
    // Starts inside out, so the first corner sets all four limits. A 2 by 1 box at (5, 0) spans x
    // 4 to 6; turned by 90 degrees it spans x 4.5 to 5.5 and y -1 to 1.
    Rect2 r{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
            {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    // LocalToWorld per corner, with the walk up the parents done once rather than four times.
    const Vec3 p = t->position(), s = t->worldScale();
    const Quat q = t->rotation();
    for (auto c : corners) {
        Vec3 w = p + q.Rotate(Vec3::Scale(s, Vec3(offset.x + c.x, offset.y + c.y, 0)));
        r.min.x = std::min(r.min.x, w.x);
        r.min.y = std::min(r.min.y, w.y);
        r.max.x = std::max(r.max.x, w.x);
        r.max.y = std::max(r.max.y, w.y);
    }
    cached_ = {t, t->moves(), size, offset, r};
    return r;
}

// Slab test; returns the entry distance along the (unit) ray, or a negative value for a miss.
static float RayBox(Vec2 o, Vec2 d, const Rect2& b, float maxDist) {
    // Starting at 0 drops boxes behind the origin and gives distance 0 when the origin is inside.
    // From (0, 0) along +x, a box with x 3 to 5 and y -1 to 1 returns 3.
    float tmin = 0, tmax = maxDist;
    const float os[2] = {o.x, o.y}, ds[2] = {d.x, d.y}, mins[2] = {b.min.x, b.min.y}, maxs[2] = {b.max.x, b.max.y};
    for (int i = 0; i < 2; ++i) {
        // A ray parallel to this axis cannot be divided by its direction; it misses unless it
        // starts between the two sides.
        if (std::fabs(ds[i]) < 1e-12f) {
            if (os[i] < mins[i] || os[i] > maxs[i]) return -1;
        } else {
            float t1 = (mins[i] - os[i]) / ds[i];
            float t2 = (maxs[i] - os[i]) / ds[i];
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return -1;
        }
    }
    return tmin;
}

RayHit Physics::CastRay(Vec2 origin, Vec2 direction, float distance, std::initializer_list<const Collider*> ignore,
                        bool hitTriggers) {
    RayHit best;
    float len = direction.Length();
    // A zero direction cannot be normalised and counts as no hit.
    if (len == 0) return best;
    Vec2 d = direction * (1.f / len);
    float bestT = std::numeric_limits<float>::max();
    for (auto* c : Runtime::Current().scene().Registered<Collider>()) {
        if (!c->enabledAndActive()) continue;
        if (c->trigger && !hitTriggers) continue;
        if (std::find(ignore.begin(), ignore.end(), c) != ignore.end()) continue;
        float t = RayBox(origin, d, c->WorldBounds(), distance);
        // On equal distances the collider enabled earlier wins, as the comparison is strict.
        if (t >= 0 && t < bestT) {
            bestT = t;
            best.collider = c;
            best.distance = t;
            best.point = origin + d * t;
        }
    }
    return best;
}

}  // namespace Corvala::Engine
