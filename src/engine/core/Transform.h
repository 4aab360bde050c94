// Placement of a SceneObject: local position, rotation and scale under its parent.
// World = parent x local. Every SceneObject has exactly one, as its first component.
// The world placement is worked out when first asked for and kept until this transform or
// one above it moves (or the object changes parents).
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

class Transform : public Component {
public:
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Moved();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q;
        Moved();
    }
    Vec3 localEuler() const { return localRotation_.ToEuler(); }
    void SetLocalEuler(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Moved();
    }

    Vec3 position() const { return World().position; }
    void SetPosition(Vec3 p);
    Quat rotation() const { return World().rotation; }
    void SetRotation(Quat q);
    // Angles in degrees, each reported in [0, 360).
    Vec3 euler() const { return rotation().ToEuler(); }
    void SetEuler(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Vec3 worldScale() const { return World().scale; }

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
        Moved();
    }

    // Counts the changes of the world placement (at most one between two reads of it), for
    // those that keep something worked out from it (a collider's bounds).
    uint64_t moves() const { return moves_; }
    // The world placement may have changed: of this transform and every one below it.
    void Moved();

private:
    struct Placement {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::One();
    };
    const Placement& World() const {
        if (stale_) Refresh();
        return world_;
    }
    void Refresh() const;

    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    // Stale here means stale below too: only a fresh placement has fresh ones under it.
    mutable Placement world_;
    mutable bool stale_ = true;
    uint64_t moves_ = 0;
};

}  // namespace Corvala::Engine
