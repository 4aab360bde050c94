// Placement of a SceneObject: local position, rotation and scale under its parent.
// World = parent x local. Every SceneObject has exactly one, as its first component.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

class Transform : public Component {
public:
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localEuler() const { return localRotation_.ToEuler(); }
    void SetLocalEuler(Vec3 e) { localRotation_ = Quat::Euler(e); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    // Angles in degrees, each reported in [0, 360).
    Vec3 euler() const { return rotation().ToEuler(); }
    void SetEuler(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Vec3 worldScale() const;

    Vec3 right() const { return rotation().Rotate(Vec3::Right()); }
    Vec3 up() const { return rotation().Rotate(Vec3::Up()); }
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

    Vec3 LocalToWorld(Vec3 local) const;
    Vec3 WorldToLocal(Vec3 world) const;

    // Hierarchy, delegated to the SceneObject.
    Transform* parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* ChildAt(int i) const;
    Transform* Find(std::string_view childName) const;
    int indexAmongSiblings() const;
    void MoveToSiblingIndex(int i);

    void CopyLocal(const Transform& o) {
        localPosition_ = o.localPosition_;
        localRotation_ = o.localRotation_;
        localScale_ = o.localScale_;
    }

private:
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
};

}  // namespace Corvala::Engine
