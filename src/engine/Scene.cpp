/*
 * Owns the object tree and drives each component through waking, enabling, starting, updating,
 * disabling and destruction. Activate and Deactivate walk a subtree and call the component steps,
 * which maintain the update list and the start queue that RunPendingStarts and RunUpdates consume.
 * Handlers may change the scene in the middle of a walk, so the walks use snapshots or indexes and
 * check the state again between steps. Destroyed objects are detached at once but parked in
 * graveyards, so raw pointers held by queues and running walks can still be tested until
 * FlushDestroyed frees them.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Runtime.h"

namespace Corvala::Engine {

Scene::Scene() = default;
Scene::~Scene() { DestroyAll(); }

GameObject* Scene::CreateObject(std::string n, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(this, std::move(n));
    GameObject* raw = owned.get();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        roots_.push_back(std::move(owned));
    // A root has no parent to ask, so it counts as active unless the scene is being built. Under
    // an inactive parent the object stays asleep until that parent is activated.
    bool parentActive = parent ? parent->activeInHierarchy_ : !building_;
    if (parentActive) Activate(raw);
    return raw;
}

void Scene::EndBuild() {
    // Cleared before anything wakes, so a root created by an Awake activates itself in
    // CreateObject. Such a root may also reallocate roots_, hence the snapshot.
    building_ = false;
    std::vector<GameObject*> snapshot;
    for (auto& r : roots_) snapshot.push_back(r.get());
    for (auto* r : snapshot)
        if (!r->IsDestroyed() && r->activeSelf_ && !r->activeInHierarchy_) Activate(r);
}

void Scene::WakeComponent(Component* c) {
    if (c->awoken_ || c->IsDestroyed()) return;
    // Set before the call, so an Awake that leads back here does not run twice.
    c->awoken_ = true;
    c->Awake();
}

void Scene::EnableComponent(Component* c) {
    if (c->onEnableCalled_ || c->IsDestroyed()) return;
    c->onEnableCalled_ = true;
    if (c->wantsUpdate_) {
        // The component remembers its index, which lets DisableComponent empty the slot without
        // searching or shifting the list.
        c->updateSlot_ = int(updates_.size());
        updates_.push_back(c);
    }
    // startQueued_ keeps a component that is switched off and on before its first Start from being
    // queued twice.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStart_.emplace_back(c);
    }
    c->OnEnable();
}

void Scene::DisableComponent(Component* c) {
    if (!c->onEnableCalled_) return;
    c->onEnableCalled_ = false;
    if (c->updateSlot_ >= 0) {
        // The slot is emptied, not erased, because RunUpdates may be indexing this list and other
        // components hold their own slots. FlushDestroyed closes the gaps later.
        updates_[size_t(c->updateSlot_)] = nullptr;
        c->updateSlot_ = -1;
    }
    c->OnDisable();
}

// Activation walks snapshots of components and children, stacked on two scratch lists that
// nested walks extend and trim again, so waking a pooled object allocates nothing.
void Scene::Activate(GameObject* obj) {
    if (obj->IsDestroyed()) return;
    obj->activeInHierarchy_ = true;
    const size_t cBase = compWalk_.size();
    for (auto& c : obj->components_) compWalk_.push_back(c.get());
    const size_t cEnd = compWalk_.size();
    for (size_t i = cBase; i < cEnd && obj->activeInHierarchy_; ++i) {  // a step may deactivate it again
        Component* c = compWalk_[i];
        WakeComponent(c);
        // Awake may have disabled the component or deactivated the object, so both are read again
        // after it.
        if (c->enabled_ && obj->activeInHierarchy_) EnableComponent(c);
    }
    compWalk_.resize(cBase);
    if (!obj->activeInHierarchy_) return;
    const size_t oBase = objWalk_.size();
    for (auto& k : obj->children_) objWalk_.push_back(k.get());
    const size_t oEnd = objWalk_.size();
    for (size_t i = oBase; i < oEnd && obj->activeInHierarchy_; ++i) {
        GameObject* k = objWalk_[i];
        // A handler of an earlier component or sibling may have moved, woken, switched off or
        // destroyed this child since the snapshot was taken.
        if (k->parent_ == obj && k->activeSelf_ && !k->activeInHierarchy_ && !k->IsDestroyed()) Activate(k);
    }
    objWalk_.resize(oBase);
}

void Scene::Deactivate(GameObject* obj) {
    // Cleared first, which also stops any Activate loop still running on this object. activeSelf_
    // is left alone in the whole subtree, so children that were on come back with their parent.
    obj->activeInHierarchy_ = false;
    const size_t cBase = compWalk_.size();
    for (auto& c : obj->components_) compWalk_.push_back(c.get());
    const size_t cEnd = compWalk_.size();
    for (size_t i = cBase; i < cEnd; ++i) {
        Component* c = compWalk_[i];
        DisableComponent(c);
        // Runs for disabled components too, since DisableComponent returns early for them.
        c->StopAllCoroutines();
    }
    compWalk_.resize(cBase);
    const size_t oBase = objWalk_.size();
    for (auto& k : obj->children_) objWalk_.push_back(k.get());
    const size_t oEnd = objWalk_.size();
    for (size_t i = oBase; i < oEnd; ++i) {
        GameObject* k = objWalk_[i];
        if (k->parent_ == obj && k->activeInHierarchy_) Deactivate(k);
    }
    objWalk_.resize(oBase);
}

std::unique_ptr<GameObject> Scene::Detach(GameObject* obj) {
    // The owning list is chosen by parent_, so parent_ must still name the old parent here.
    // Callers change it only after detaching.
    auto& list = obj->parent_ ? obj->parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == obj) {
            auto owned = std::move(*it);
            list.erase(it);
            return owned;
        }
    return nullptr;
}

GameObject* Scene::CloneTree(const GameObject* src, GameObject* parent, CloneContext& ctx) {
    auto owned = std::make_unique<GameObject>(this, src->name);
    GameObject* dst = owned.get();
    dst->tag = src->tag;
    dst->activeSelf_ = src->activeSelf_;
    dst->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(owned));
    // Each copy is recorded beside its source, and by the time Instantiate calls Finish the whole
    // tree is mapped. A reference to a sibling cloned later therefore has its counterpart too.
    ctx.Map(*src, *dst);
    dst->transform_->CopyLocal(*src->transform_);
    ctx.Map(*src->transform_, *dst->transform_);
    // Starts at 1 because the new object already has its own transform, which received the local
    // values above.
    for (size_t i = 1; i < src->components_.size(); ++i) {
        const Component* sc = src->components_[i].get();
        if (sc->IsDestroyed() || !sc->cloneFn_) continue;
        auto copy = sc->cloneFn_(*sc);
        copy->gameObject_ = dst;
        ctx.Map(*sc, *copy);
        dst->components_.push_back(std::move(copy));
    }
    for (auto& child : src->children_)
        if (!child->IsDestroyed()) CloneTree(child.get(), dst, ctx);
    if (!parent) {
        roots_.push_back(std::move(owned));
    }
    return dst;
}

GameObject* Scene::Instantiate(const GameObject* original, GameObject* parent, bool worldPositionStays) {
    if (!original || original->IsDestroyed()) return nullptr;
    Vec3 wp = original->transform_->position();
    Quat wr = original->transform_->rotation();
    CloneContext ctx;
    ctx.Begin();
    // Cloning straight under the requested parent would go wrong when that parent is the original
    // itself: the clone would join the child list that CloneTree is about to copy.
    GameObject* clone = CloneTree(original, nullptr, ctx);  // a root for now
    ctx.Finish();
    // Move it under the requested parent without waking it yet.
    auto owned = Detach(clone);
    clone->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        roots_.push_back(std::move(owned));
    // Must follow the change of parent_, because the setters convert through the current parent.
    // With an unrotated, unscaled parent at x = 10 and an original at world x = 12, the clone gets
    // local x = 2. Scale is not adjusted.
    if (worldPositionStays) {
        clone->transform_->SetPosition(wp);
        clone->transform_->SetRotation(wr);
    }
    bool parentActive = parent ? parent->activeInHierarchy_ : !building_;
    if (parentActive && clone->activeSelf_) Activate(clone);
    return clone;
}

void Scene::Destroy(GameObject* obj) {
    // destroyPending_ keeps repeated requests from queueing the object twice. Components have no
    // such mark; a repeated entry is dropped by the IsDestroyed test in DestroyComponentNow.
    if (!obj || obj->IsDestroyed() || obj->destroyPending_) return;
    obj->destroyPending_ = true;
    destroyQueue_.push_back(obj);
}

void Scene::Destroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    if (dynamic_cast<Transform*>(c)) return;  // a transform goes only with its object
    destroyComponentQueue_.push_back(c);
}

void Scene::DestroyImmediate(GameObject* obj) { DestroyNow(obj); }

// Only reports the deaths to the hook, children before parents and components before their object.
// DestroyNow does the marking afterwards.
static void InvalidateTree(GameObject* obj, const std::function<void(const void*)>& hook) {
    for (auto& k : obj->children()) InvalidateTree(k.get(), hook);
    for (auto& c : obj->components()) {
        if (hook) hook(c.get());
    }
    if (hook) hook(obj);
}

void Scene::DestroyNow(GameObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    // Deactivating first means OnDisable comes before OnDestroy and coroutines are stopped by
    // then.
    if (obj->activeInHierarchy_) Deactivate(obj);
    // OnDestroy for every component that woke, children first.
    std::vector<GameObject*> order;
    std::function<void(GameObject*)> collect = [&](GameObject* o) {
        for (auto& k : o->children_) collect(k.get());
        order.push_back(o);
    };
    // Fills order with children before parents: an object A with children B and C gives B, C, A.
    collect(obj);
    for (auto* o : order)
        for (auto& c : o->components_)
            if (c->awoken_ && !c->IsDestroyed()) c->OnDestroy();
    InvalidateTree(obj, onObjectDestroyed);
    // Marking is a separate pass after all OnDestroy calls, so a handler does not find other parts
    // of the same tree already invalidated by this call.
    for (auto* o : order) {
        for (auto& c : o->components_) c->Invalidate();
        o->Invalidate();
    }
    auto owned = Detach(obj);
    if (owned) graveyard_.push_back(std::move(owned));
}

void Scene::DestroyComponentNow(Component* c) {
    if (c->IsDestroyed()) return;
    DisableComponent(c);
    c->StopAllCoroutines();
    if (c->awoken_) c->OnDestroy();
    if (onObjectDestroyed) onObjectDestroyed(c);
    c->Invalidate();
    auto& list = c->gameObject_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Kept alive in the graveyard because the destroy queue may hold this pointer a second
            // time.
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void Scene::FlushDestroyed() {
    // OnDisable and OnDestroy may queue further destruction, so batches are taken until both
    // queues stay empty. Each batch is moved out first, which leaves the member free to grow
    // meanwhile.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto* c : comps) DestroyComponentNow(c);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto* o : objs) DestroyNow(o);
    }
    // Freed only once the queues are empty, since a queued pointer may refer to something that
    // already died with its parent.
    graveyard_.clear();
    componentGraveyard_.clear();
    // Compact the every-frame list.
    if (!updating_) {
        size_t w = 0;
        for (size_t r = 0; r < updates_.size(); ++r)
            if (updates_[r]) {
                // Slots must follow the move, or DisableComponent would empty another component's
                // entry. For example [A, null, B] becomes [A, B], and B's slot goes from 2 to 1.
                updates_[r]->updateSlot_ = int(w);
                updates_[w++] = updates_[r];
            }
        updates_.resize(w);
    }
}

GameObject* Scene::Find(std::string_view n) const {
    std::function<GameObject*(GameObject*)> walk = [&](GameObject* o) -> GameObject* {
        // An inactive object hides its whole subtree from the search.
        if (!o->activeInHierarchy_) return nullptr;
        if (o->name == n) return o;
        for (auto& k : o->children_)
            if (auto* f = walk(k.get())) return f;
        return nullptr;
    };
    for (auto& r : roots_)
        if (auto* f = walk(r.get())) return f;
    return nullptr;
}

// With several candidates the one registered earliest wins.
Camera* Scene::mainCamera() const {
    for (auto* c : cameras_)
        if (c->isMain && c->isActiveAndEnabled()) return c;
    return nullptr;
}

void Scene::RunPendingStarts() {
    // Starts may enable more components; those start in the same step.
    for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the checks below, so that a component skipped for being inactive can
            // be queued again by EnableComponent.
            c->startQueued_ = false;
            if (c->started_) continue;
            if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
            c->started_ = true;
            c->Start();
        }
    }
}

void Scene::RunUpdates() {
    updating_ = true;
    // The count is fixed up front, so components enabled during this pass are appended beyond it
    // and first update in the next pass. Indexing also survives a reallocation by those appends.
    size_t n = updates_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updates_[i];
        if (!c || !c->started_) continue;
        c->Update();
    }
    updating_ = false;
}

void Scene::QuitAll() {
    // Gathered before any handler runs, so handlers may change the tree freely; a component
    // destroyed by an earlier one reads as null below.
    std::vector<Ref<Component>> all;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
        if (!o->activeInHierarchy_) return;
        for (auto& c : o->components_) all.emplace_back(c.get());
        for (auto& k : o->children_) walk(k.get());
    };
    for (auto& r : roots_) walk(r.get());
    for (auto& r : all)
        if (auto* c = r.get()) c->OnApplicationQuit();
}

void Scene::ClearForReload() {
    // Copied first because DestroyNow takes each root out of roots_.
    std::vector<GameObject*> doomed;
    for (auto& r : roots_)
        if (!r->keptOnLoad_) doomed.push_back(r.get());
    for (auto* o : doomed) DestroyNow(o);
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
}

void Scene::DestroyAll() {
    std::vector<GameObject*> all;
    for (auto& r : roots_) all.push_back(r.get());
    for (auto* o : all) DestroyNow(o);
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    pendingStart_.clear();
    updates_.clear();
}

// Registering twice leaves one entry.
void Scene::RegisterCollider(Collider2D* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
}
void Scene::UnregisterCollider(Collider2D* c) { std::erase(colliders_, c); }
// Keeps the existing position when already registered, which matters because mainCamera goes by
// this order.
void Scene::RegisterCamera(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void Scene::UnregisterCamera(Camera* c) { std::erase(cameras_, c); }

}  // namespace Corvala::Engine
