#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

Transform* Transform::parent() const {
    SceneObject* p = object() ? object()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

Vec3 Transform::LocalToWorld(Vec3 local) const { return position() + rotation().Rotate(Vec3::Scale(worldScale(), local)); }

Vec3 Transform::WorldToLocal(Vec3 world) const {
    Vec3 d = rotation().Conjugate().Rotate(world - position());
    Vec3 s = worldScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->LocalToWorld(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    localPosition_ = p ? p->WorldToLocal(world) : world;
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    Transform* p = parent();
    localRotation_ = p ? p->rotation().Conjugate() * q : q;
}

Vec3 Transform::worldScale() const {
    Transform* p = parent();
    return p ? Vec3::Scale(p->worldScale(), localScale_) : localScale_;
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
