/*
 * Keeps one object of the scene tree. Its owner is a unique_ptr in the parent's children_ list, or
 * in the scene's roots_ when it has no parent; parent_ only points back. A change of flag or
 * parent works out whether the object should now be active, and calls the scene's Activate or
 * Deactivate only when that differs from activeInTree_. Components come in through Attach, which
 * wakes them at once if the object is already active.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace Corvala::Engine {

SceneObject::SceneObject(Scene* scene, std::string n) : scene_(scene) {
    name = std::move(n);
    // activeInTree_ is still false here, so Attach stores the Transform without waking it;
    // transform_ is a plain pointer to what components_ owns.
    transform_ = Add<Transform>();
}

SceneObject::~SceneObject() {
    // Children first, then own components; every Ref to them reads empty.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::FindChild(std::string_view n) const {
    for (auto& c : children_)
        if (c->name == n && !c->IsDestroyed()) return c.get();
    return nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (activeInTree_ && scene_ && !IsDestroyed()) {
        scene_->WakeComponent(raw);
        // The flags are read again after the wake, so a component that is disabled or destroyed by
        // then is not enabled.
        if (raw->enabled_ && activeInTree_ && !raw->IsDestroyed()) scene_->EnableComponent(raw);
    }
}

void SceneObject::SetOwnActive(bool on) {
    if (ownActive_ == on || IsDestroyed()) return;
    ownActive_ = on;
    // A root has no parent to ask: it counts as under an active one except while the scene is
    // building, when only the flag changes.
    bool parentActive = parent_ ? parent_->activeInTree_ : !scene_->building();
    if (on && parentActive && !activeInTree_)
        scene_->Activate(this);
    else if (!on && activeInTree_)
        scene_->Deactivate(this);
}

void SceneObject::KeepAcrossLoads() {
    if (parent_) SetParent(nullptr, true);
    keptAcrossLoads_ = true;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    // Read before Detach, while the old parent still defines the placement. The reads also leave
    // it fresh, so Moved() below does pass staleness on to the children.
    Vec3 wp = transform_->position();
    Quat wr = transform_->rotation();
    Vec3 ws = transform_->worldScale();
    auto owned = scene_->Detach(this);
    parent_ = newParent;
    transform_->Moved();
    if (newParent)
        newParent->children_.push_back(std::move(owned));
    else
        scene_->roots_.push_back(std::move(owned));
    if (worldPositionStays) {
        transform_->SetPosition(wp);
        transform_->SetRotation(wr);
        Vec3 ps = newParent ? newParent->transform_->worldScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
        // World scale 6 under a parent scale of 2 gives local 3; a parent scale of 0 gives 0
        // rather than a division by zero.
        transform_->SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    bool shouldBeActive = ownActive_ && (newParent ? newParent->activeInTree_ : !scene_->building());
    if (shouldBeActive && !activeInTree_)
        scene_->Activate(this);
    else if (!shouldBeActive && activeInTree_)
        scene_->Deactivate(this);
}

int SceneObject::indexAmongSiblings() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void SceneObject::MoveToSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int cur = indexAmongSiblings();
    if (cur < 0) return;
    // The index is the final place, counted after removal: moving A to 2 in A B C D gives B C A D.
    index = std::clamp(index, 0, int(list.size()) - 1);
    auto owned = std::move(list[size_t(cur)]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(owned));
}

}  // namespace Corvala::Engine
