// A named scene object: a transform, components, ordered children, an own active flag.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Transform.h"

namespace Corvala::Engine {

class Scene;

// Owns its children and components through unique_ptr, so the pointers given out by the lookups
// are borrowed and end with their owner. A destroyed component can still sit in components_; that
// is why Get and the tree searches test IsDestroyed() on each one, while a walk over components()
// sees it too.
class SceneObject : public Object {
public:
    explicit SceneObject(Scene* scene, std::string name = "SceneObject");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;

    Scene* scene() const { return scene_; }
    Transform* transform() const { return transform_; }
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
    // caught the same way.
    SceneObject* ChildAt(int i) const { return children_.at(size_t(i)).get(); }
    int childCount() const { return int(children_.size()); }
    SceneObject* FindChild(std::string_view childName) const;

    std::string tag;
    bool ownActive() const { return ownActive_; }
    bool activeInTree() const { return activeInTree_; }
    void SetOwnActive(bool on);

    // Keeps this root object when the scene is loaded again.
    void KeepAcrossLoads();
    bool keptAcrossLoads() const { return keptAcrossLoads_; }

    // Reparents; worldPositionStays keeps the world placement, else the local one.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    int indexAmongSiblings() const;
    void MoveToSiblingIndex(int index);

    // Builds a T, records what depends on its concrete type, then hands it to Attach. Both fields
    // are set first because attaching to an active object wakes the component straight away. The
    // frame test works because &T::OnFrame has the type of the class that declares it: an
    // inherited one still has Component's type, an override does not.
    template <class T, class... Args>
    T* Add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        // T is known only here, so the copy is bound now: code that holds just a Component& still
        // gets a whole T. This makes a copy constructor a condition for every T added.
        raw->cloneFn_ = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
        // Only kinds that override OnFrame take a slot in the every-frame list.
        raw->wantsFrame_ = !std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>;
        Attach(std::move(owned));
        return raw;
    }

    // Gives the first match in the order the components were added, or null.
    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    T* FindInTree(bool includeInactive = false) const {
        // An inactive or destroyed object cuts off everything below it, so its children are not
        // visited even if one of them has a T. With includeInactive only destroyed objects do so.
        if ((!includeInactive && !activeInTree_) || IsDestroyed()) return nullptr;
        if (T* own = Get<T>()) return own;
        for (auto& ch : children_)
            if (T* found = ch->FindInTree<T>(includeInactive)) return found;
        return nullptr;
    }
    // Depth first, children in order, this object first.
    template <class T>
    std::vector<T*> FindAllInTree(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    // Appends to the caller's one list all the way down, so the recursion merges no vectors. An
    // object with two matching components adds both, where FindInTree would stop at the first.
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if ((!includeInactive && !activeInTree_) || IsDestroyed()) return;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInTree(bool parentActive);

    Scene* scene_;
    Transform* transform_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    // The object's own setting, kept even when a parent is inactive; activeInTree_ is the result
    // with the parents counted in. A child switched on under an inactive parent has true here and
    // false there.
    bool ownActive_ = true;
    bool activeInTree_ = false;
    bool keptAcrossLoads_ = false;
    bool destroyPending_ = false;
};

// Defined after SceneObject because the body needs the complete type. A component that is not
// attached yet, as in its own constructor, has no object_ and gets null.
template <class C>
C* Component::Get() const {
    return object_ ? object_->Get<C>() : nullptr;
}

}  // namespace Corvala::Engine
