/*
 * Works out world placement on demand by climbing the parent chain, and converts world values back
 * to local ones when they are set. No world value is cached, so a moved parent carries its
 * children at once. Hierarchy calls are passed on to the GameObject.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"

namespace Corvala::Engine {

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + rotation().Rotate(Vec3::Scale(lossyScale(), local)); }

// Undoes TransformPoint in reverse order: offset, rotation, then scale. With an unrotated
// transform at x = 10 and scale 2, world x = 14 gives 2.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 d = rotation().Conjugate().Rotate(world - position());
    Vec3 s = lossyScale();
    // A zero scale has no inverse, so that axis yields 0 instead of infinity or NaN.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    Transform* p = parent();
    // The conjugate is the inverse only for unit quaternions.
    localRotation_ = p ? p->rotation().Conjugate() * q : q;
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vec3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    gameObject()->SetParent(newParent ? newParent->gameObject() : nullptr, worldPositionStays);
}
int Transform::childCount() const { return gameObject()->childCount(); }
Transform* Transform::GetChild(int i) const { return gameObject()->GetChild(i)->transform(); }
Transform* Transform::Find(std::string_view n) const {
    GameObject* c = gameObject()->FindChild(n);
    return c ? c->transform() : nullptr;
}
int Transform::GetSiblingIndex() const { return gameObject()->GetSiblingIndex(); }
void Transform::SetSiblingIndex(int i) { gameObject()->SetSiblingIndex(i); }

}  // namespace Corvala::Engine
