/*
 * Keeps the object tree and its active state consistent. Each object is owned by its parent's
 * child list or, without a parent, by the scene's root list, and moving it hands that ownership
 * over. Adding a component, switching the object or reparenting it compares the wanted state with
 * the cached one and calls the scene only on a difference.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Scene.h"

namespace Corvala::Engine {

// The object is still inactive here, so Attach stores the transform without waking it.
GameObject::GameObject(Scene* scene, std::string n) : scene_(scene) {
    name = std::move(n);
    transform_ = AddComponent<Transform>();
}

GameObject::~GameObject() {
    // Children first, then own components; every Ref to them reads empty.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::FindChild(std::string_view n) const {
    for (auto& c : children_)
        if (c->name == n && !c->IsDestroyed()) return c.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    if (activeInHierarchy_ && scene_ && !IsDestroyed()) {
        scene_->WakeComponent(raw);
        // Everything is checked again because Awake may have disabled the component, deactivated
        // the object or destroyed either.
        if (raw->enabled_ && activeInHierarchy_ && !raw->IsDestroyed()) scene_->EnableComponent(raw);
    }
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on || IsDestroyed()) return;
    activeSelf_ = on;
    // A root has no parent to ask, so it counts as active unless the scene is still being built.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : !scene_->building();
    if (on && parentActive && !activeInHierarchy_)
        scene_->Activate(this);
    else if (!on && activeInHierarchy_)
        scene_->Deactivate(this);
}

void GameObject::DontDestroyOnLoad() {
    // Only roots are kept, so a child is moved out first, holding its world placement.
    if (parent_) SetParent(nullptr, true);
    keptOnLoad_ = true;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    // The world placement must be read before the move, while the old parent still determines it.
    Vec3 wp = transform_->position();
    Quat wr = transform_->rotation();
    Vec3 ws = transform_->lossyScale();
    auto owned = scene_->Detach(this);
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(std::move(owned));
    else
        scene_->roots_.push_back(std::move(owned));
    if (worldPositionStays) {
        transform_->SetPosition(wp);
        transform_->SetRotation(wr);
        Vec3 ps = newParent ? newParent->transform_->lossyScale() : Vec3::One();
        // Local scale is world scale over parent scale: 2 under a parent of 4 gives 0.5. A parent
        // axis of 0 has no inverse, so that axis becomes 0.
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
        transform_->SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    bool shouldBeActive = activeSelf_ && (newParent ? newParent->activeInHierarchy_ : !scene_->building());
    if (shouldBeActive && !activeInHierarchy_)
        scene_->Activate(this);
    else if (!shouldBeActive && activeInHierarchy_)
        scene_->Deactivate(this);
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

// The index is the final position, counted after removal: moving A to 2 in A B C D gives B C A D.
void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int cur = GetSiblingIndex();
    if (cur < 0) return;
    index = std::clamp(index, 0, int(list.size()) - 1);
    auto owned = std::move(list[size_t(cur)]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(owned));
}

}  // namespace Corvala::Engine
