/*
 * Converts between local and world placement and keeps the world result cached. Setters store
 * local values and call Moved, which marks this transform and those below it stale; the next read
 * refreshes it through its parents. Hierarchy calls are passed on to the scene object.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

Transform* Transform::parent() const {
    SceneObject* p = object() ? object()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

Vec3 Transform::LocalToWorld(Vec3 local) const {
    return position() + rotation().Rotate(Vec3::Scale(worldScale(), local));
}

// Undoes LocalToWorld in reverse order. With the parent at x = 10 and scale 2, unrotated, world x
// = 14 gives (14 - 10) / 2 = 2. An axis with zero scale yields 0 instead of dividing.
Vec3 Transform::WorldToLocal(Vec3 world) const {
    Vec3 d = rotation().Conjugate().Rotate(world - position());
    Vec3 s = worldScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Transform::Refresh() const {
    // The same arithmetic as a walk up the parents: the same results.
    if (const Transform* p = parent()) {
        // Refreshes stale ancestors first, so a fresh transform never sits under a stale one.
        const Placement& pw = p->World();
        world_.position = pw.position + pw.rotation.Rotate(Vec3::Scale(pw.scale, localPosition_));
        world_.rotation = pw.rotation * localRotation_;
        world_.scale = Vec3::Scale(pw.scale, localScale_);
    } else {
        world_ = {localPosition_, localRotation_, localScale_};
    }
    stale_ = false;
}

void Transform::Moved() {
    // Reading a child refreshes its parents, so a stale transform has only stale ones below and
    // the descent can stop here.
    if (stale_) {
        ++moves_;  // those below are stale already
        return;
    }
    stale_ = true;
    ++moves_;
    if (SceneObject* o = object())
        for (const auto& child : o->children()) child->transform()->Moved();
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    localPosition_ = p ? p->WorldToLocal(world) : world;
    Moved();
}

void Transform::SetRotation(Quat q) {
    Transform* p = parent();
    // The conjugate undoes the parent's rotation only for unit quaternions.
    localRotation_ = p ? p->rotation().Conjugate() * q : q;
    Moved();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    object()->SetParent(newParent ? newParent->object() : nullptr, worldPositionStays);
}
int Transform::childCount() const { return object()->childCount(); }
Transform* Transform::ChildAt(int i) const { return object()->ChildAt(i)->transform(); }
Transform* Transform::Find(std::string_view n) const {
    SceneObject* c = object()->FindChild(n);
    return c ? c->transform() : nullptr;
}
int Transform::indexAmongSiblings() const { return object()->indexAmongSiblings(); }
void Transform::MoveToSiblingIndex(int i) { object()->MoveToSiblingIndex(i); }

}  // namespace Corvala::Engine
