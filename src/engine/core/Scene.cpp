/*
 * Owns the tree of scene objects and drives their components through waking, enabling, first
 * frame, frame steps, disabling and destruction. Activate and Deactivate carry a change of
 * activity down the tree, and enabling or disabling a component fills or empties the lists that
 * RunFirstFrames and RunFrames walk. Callbacks may re-enter the scene, so state flags are set
 * before a callback runs and walks go over snapshots or up to a fixed end. DestroyNow takes an
 * object out of the tree but parks its memory in a graveyard, so raw pointers held by a walk stay
 * readable until FlushDestroyed, ClearForReload or DestroyAll empties it.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

Scene::Scene() = default;
// Runs in the destructor body, while the lists that the disabling and destroying callbacks reach
// are still alive.
Scene::~Scene() { DestroyAll(); }

SceneObject* Scene::CreateObject(std::string n, SceneObject* parent) {
    auto owned = std::make_unique<SceneObject>(this, std::move(n));
    SceneObject* raw = owned.get();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        roots_.push_back(std::move(owned));
    // A child follows its parent's activity; a root wakes at once unless the scene is being built,
    // when EndBuild wakes it.
    bool parentActive = parent ? parent->activeInTree_ : !building_;
    if (parentActive) Activate(raw);
    return raw;
}

void Scene::EndBuild() {
    building_ = false;
    // OnCreate or OnEnabled may add or remove roots, which would invalidate an iterator over
    // roots_, so the walk uses a copy.
    std::vector<SceneObject*> snapshot;
    for (auto& r : roots_) snapshot.push_back(r.get());
    for (auto* r : snapshot)
        if (!r->IsDestroyed() && r->ownActive_ && !r->activeInTree_) Activate(r);
}

void Scene::WakeComponent(Component* c) {
    if (c->created_ || c->IsDestroyed()) return;
    // Set before the call, so a nested activation from inside OnCreate cannot run it a second
    // time.
    c->created_ = true;
    c->OnCreate();
}

void Scene::EnableComponent(Component* c) {
    if (c->onEnabledCalled_ || c->IsDestroyed()) return;
    // Pairs OnEnabled with OnDisabled: neither runs twice in a row, however often the two methods
    // are called.
    c->onEnabledCalled_ = true;
    if (c->wantsFrame_) {
        auto& group = everyFrame_[c->frameOrder_];
        // The slot remembers where the component sits in its group, so DisableComponent can remove
        // it without a search.
        c->frameSlot_ = int(group.size());
        group.push_back(c);
    }
    // A component switched off and on before its first frame is still in the queue and must not be
    // added twice.
    if (!c->started_ && !c->firstFrameQueued_) {
        c->firstFrameQueued_ = true;
        pendingFirstFrame_.emplace_back(c);
    }
    c->ConnectHandlers();
    c->OnEnabled();
}

void Scene::DisableComponent(Component* c) {
    if (!c->onEnabledCalled_) return;
    c->onEnabledCalled_ = false;
    if (c->frameSlot_ >= 0) {
        // The entry is nulled, not erased, because erasing would shift the slots of later
        // components and upset a RunFrames walk in progress. With [A, B, C], disabling B leaves
        // [A, null, C] until FlushDestroyed closes the gap.
        everyFrame_[c->frameOrder_][size_t(c->frameSlot_)] = nullptr;
        c->frameSlot_ = -1;
    }
    c->DisconnectHandlers();
    c->OnDisabled();
}

// Activation walks snapshots of components and children, stacked on two scratch lists that
// nested walks extend and trim again, so waking a pooled object allocates nothing.
void Scene::Activate(SceneObject* obj) {
    if (obj->IsDestroyed()) return;
    obj->activeInTree_ = true;
    // This call owns the entries from cBase to cEnd. Nested walks push beyond cEnd and trim back
    // to it, and access is by index because their pushes may reallocate the list.
    const size_t cBase = compWalk_.size();
    for (auto& c : obj->components_) compWalk_.push_back(c.get());
    const size_t cEnd = compWalk_.size();
    for (size_t i = cBase; i < cEnd && obj->activeInTree_; ++i) {  // a step may deactivate it again
        Component* c = compWalk_[i];
        WakeComponent(c);
        // Both flags are read after OnCreate, which may have disabled the component or deactivated
        // the object.
        if (c->enabled_ && obj->activeInTree_) EnableComponent(c);
    }
    compWalk_.resize(cBase);
    if (!obj->activeInTree_) return;
    const size_t oBase = objWalk_.size();
    for (auto& k : obj->children_) objWalk_.push_back(k.get());
    const size_t oEnd = objWalk_.size();
    for (size_t i = oBase; i < oEnd && obj->activeInTree_; ++i) {
        SceneObject* k = objWalk_[i];
        // Checked for each child just before its turn, since callbacks of earlier siblings may
        // have moved, deactivated, woken or destroyed it.
        if (k->parent_ == obj && k->ownActive_ && !k->activeInTree_ && !k->IsDestroyed()) Activate(k);
    }
    objWalk_.resize(oBase);
}

void Scene::Deactivate(SceneObject* obj) {
    // Cleared first, so an Activate of the same object further up the call stack sees it and
    // stops.
    obj->activeInTree_ = false;
    const size_t cBase = compWalk_.size();
    for (auto& c : obj->components_) compWalk_.push_back(c.get());
    const size_t cEnd = compWalk_.size();
    for (size_t i = cBase; i < cEnd; ++i) {
        Component* c = compWalk_[i];
        DisableComponent(c);
        c->StopRoutines();
    }
    compWalk_.resize(cBase);
    const size_t oBase = objWalk_.size();
    for (auto& k : obj->children_) objWalk_.push_back(k.get());
    const size_t oEnd = objWalk_.size();
    for (size_t i = oBase; i < oEnd; ++i) {
        SceneObject* k = objWalk_[i];
        if (k->parent_ == obj && k->activeInTree_) Deactivate(k);
    }
    objWalk_.resize(oBase);
}

// Hands over ownership and leaves parent_ as it was; the caller sets a new parent or buries the
// object. Returns null when the object is not in the list it should be in.
std::unique_ptr<SceneObject> Scene::Detach(SceneObject* obj) {
    auto& list = obj->parent_ ? obj->parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == obj) {
            auto owned = std::move(*it);
            list.erase(it);
            return owned;
        }
    return nullptr;
}

SceneObject* Scene::CloneTree(const SceneObject* src, SceneObject* parent, CloneContext& ctx) {
    auto owned = std::make_unique<SceneObject>(this, src->name);
    SceneObject* dst = owned.get();
    dst->tag = src->tag;
    dst->ownActive_ = src->ownActive_;
    dst->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(owned));
    ctx.Map(*src, *dst);
    dst->transform_->CopyLocal(*src->transform_);
    ctx.Map(*src->transform_, *dst->transform_);
    // Starts at 1 because component 0 is the transform, which the new object already has and which
    // was copied above.
    for (size_t i = 1; i < src->components_.size(); ++i) {
        const Component* sc = src->components_[i].get();
        if (sc->IsDestroyed() || !sc->cloneFn_) continue;
        auto copy = sc->cloneFn_(*sc);
        copy->object_ = dst;
        ctx.Map(*sc, *copy);
        dst->components_.push_back(std::move(copy));
    }
    for (auto& child : src->children_)
        if (!child->IsDestroyed()) CloneTree(child.get(), dst, ctx);
    // A root joins roots_ only once its whole subtree is built, whereas a child was handed to its
    // parent before its own children were cloned.
    if (!parent) {
        roots_.push_back(std::move(owned));
    }
    return dst;
}

SceneObject* Scene::Clone(const SceneObject* original, SceneObject* parent, bool worldPositionStays) {
    if (!original || original->IsDestroyed()) return nullptr;
    Vec3 wp = original->transform_->position();
    Quat wr = original->transform_->rotation();
    CloneContext ctx;
    ctx.Begin();
    // Cloned without a parent even if one was given: were the parent the original itself, adding
    // the clone to its children first would make the copy include itself.
    SceneObject* clone = CloneTree(original, nullptr, ctx);  // a root for now
    ctx.Finish();
    // Move it under the requested parent without waking it yet.
    auto owned = Detach(clone);
    clone->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        roots_.push_back(std::move(owned));
    // Has to follow the change of parent, because the setters convert the world placement into the
    // space of the current parent.
    if (worldPositionStays) {
        clone->transform_->SetPosition(wp);
        clone->transform_->SetRotation(wr);
    }
    bool parentActive = parent ? parent->activeInTree_ : !building_;
    if (parentActive && clone->ownActive_) Activate(clone);
    return clone;
}

void Scene::Destroy(SceneObject* obj) {
    // The pending flag keeps an object from being queued twice; it stays in the tree and keeps
    // running until the flush.
    if (!obj || obj->IsDestroyed() || obj->destroyPending_) return;
    obj->destroyPending_ = true;
    destroyQueue_.push_back(obj);
}

void Scene::Destroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    if (dynamic_cast<Transform*>(c)) return;  // a transform goes only with its object
    // Duplicates are allowed here: DestroyComponentNow returns early for a component that is
    // already destroyed.
    destroyComponentQueue_.push_back(c);
}

void Scene::DestroyAtOnce(SceneObject* obj) { DestroyNow(obj); }

// Only reports to the hook, children before parents and components before their object. Marking
// things as destroyed is left to the caller, so the hook still sees live ones.
static void InvalidateTree(SceneObject* obj, const std::function<void(const void*)>& hook) {
    for (auto& k : obj->children()) InvalidateTree(k.get(), hook);
    for (auto& c : obj->components()) {
        if (hook) hook(c.get());
    }
    if (hook) hook(obj);
}

// The order matters: disable, call OnDestroyed, tell the hook, invalidate, and only then detach.
// OnDestroyed can thus still reach the rest of the subtree, as nothing in it is invalidated until
// the callbacks are over.
void Scene::DestroyNow(SceneObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    if (obj->activeInTree_) Deactivate(obj);
    // OnDestroyed for every component that woke, children first.
    std::vector<SceneObject*> order;
    std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
        for (auto& k : o->children_) collect(k.get());
        order.push_back(o);
    };
    collect(obj);
    for (auto* o : order)
        for (auto& c : o->components_)
            if (c->created_ && !c->IsDestroyed()) c->OnDestroyed();
    InvalidateTree(obj, onObjectDestroyed);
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
    c->StopRoutines();
    if (c->created_) c->OnDestroyed();
    if (onObjectDestroyed) onObjectDestroyed(c);
    c->Invalidate();
    auto& list = c->object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void Scene::FlushDestroyed() {
    // OnDisabled and OnDestroyed may queue further destruction, so this repeats until both queues
    // stay empty. Each batch is moved out first, so new entries do not disturb the loop over it.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto* c : comps) DestroyComponentNow(c);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto* o : objs) DestroyNow(o);
    }
    graveyard_.clear();
    componentGraveyard_.clear();
    // Compact the every-frame list.
    if (!updating_) {
        for (auto& [order, group] : everyFrame_) {
            size_t w = 0;
            for (size_t r = 0; r < group.size(); ++r)
                if (group[r]) {
                    // Keeps the slot in step with the move: [A, null, C] becomes [A, C] and C's
                    // slot goes from 2 to 1.
                    group[r]->frameSlot_ = int(w);
                    group[w++] = group[r];
                }
            group.resize(w);
        }
    }
}

SceneObject* Scene::Find(std::string_view n) const {
    std::function<SceneObject*(SceneObject*)> walk = [&](SceneObject* o) -> SceneObject* {
        // An inactive object hides its whole subtree from the search.
        if (!o->activeInTree_) return nullptr;
        if (o->name == n) return o;
        for (auto& k : o->children_)
            if (auto* f = walk(k.get())) return f;
        return nullptr;
    };
    for (auto& r : roots_)
        if (auto* f = walk(r.get())) return f;
    return nullptr;
}

void Scene::RunFirstFrames() {
    // Starts may enable more components; those start in the same step.
    // The two lists trade places, so both keep their room: pooled objects that wake for the
    // first time late in a run cost no allocation.
    for (int guard = 0; guard < 64 && !pendingFirstFrame_.empty(); ++guard) {
        firstFrameBatch_.clear();
        firstFrameBatch_.swap(pendingFirstFrame_);
        for (auto& r : firstFrameBatch_) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the enabled test, so that a component skipped there can be queued
            // again by EnableComponent.
            c->firstFrameQueued_ = false;
            if (c->started_) continue;
            if (!c->enabledAndActive()) continue;  // queued again when enabled
            c->started_ = true;
            c->OnFirstFrame();
        }
    }
    firstFrameBatch_.clear();
}

void Scene::RunFrames() {
    updating_ = true;
    // Components enabled during this step take their first step next frame: walk each
    // group only as far as it reached when the step began.
    frameWalk_.clear();
    // Pointers to the groups stay valid when a new frame order is added, as std::map does not move
    // its elements. Groups run in ascending order, so -1 comes before 0.
    for (auto& [order, group] : everyFrame_) frameWalk_.emplace_back(&group, group.size());
    for (auto& [group, n] : frameWalk_)
        for (size_t i = 0; i < n; ++i) {
            // Read through the group at each step, because enabling a component may reallocate it.
            Component* c = (*group)[i];
            if (!c || !c->started_) continue;
            c->OnFrame();
        }
    updating_ = false;
}

void Scene::QuitAll() {
    // Collected before any OnQuit runs, so callbacks may change the tree. Disabled components on
    // active objects are included.
    std::vector<Ref<Component>> all;
    std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
        if (!o->activeInTree_) return;
        for (auto& c : o->components_) all.emplace_back(c.get());
        for (auto& k : o->children_) walk(k.get());
    };
    for (auto& r : roots_) walk(r.get());
    for (auto& r : all)
        if (auto* c = r.get()) c->OnQuit();
}

void Scene::ClearForReload() {
    // DestroyNow removes entries from roots_, so the roots to destroy are gathered first.
    std::vector<SceneObject*> doomed;
    for (auto& r : roots_)
        if (!r->keptAcrossLoads_) doomed.push_back(r.get());
    for (auto* o : doomed) DestroyNow(o);
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
}

void Scene::DestroyAll() {
    std::vector<SceneObject*> all;
    for (auto& r : roots_) all.push_back(r.get());
    for (auto* o : all) DestroyNow(o);
    // The queues hold raw pointers, so they are emptied before the graveyards release the memory.
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    pendingFirstFrame_.clear();
    everyFrame_.clear();
}

}  // namespace Corvala::Engine
