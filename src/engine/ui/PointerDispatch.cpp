#include "engine/ui/PointerDispatch.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/HierarchyOrder.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine {

PointerDispatch& PointerDispatch::InstallIn(Runtime& runtime) {
    if (auto* d = runtime.Find<PointerDispatch>()) return *d;
    auto& d = runtime.Install<PointerDispatch>();
    // The scratch lists' room up front: a press allocates nothing, the first one included.
    d.pointers_.reserve(4);
    d.canvases_.reserve(8);
    d.laidOut_.reserve(64);
    d.laidOutOwner_.reserve(64);
    d.laidOutIndex_.assign(256, kNoNode);
    d.chain_.reserve(32);
    runtime.SetStage(Stage::Pointer, &d);
    return d;
}

namespace {

bool Live(const Component* c) { return c && !c->IsDestroyed() && c->enabledAndActive(); }

template <class I>
SceneObject* FindHandler(SceneObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (ComponentAs<I>(c.get()) && Live(c.get())) return o;
    return nullptr;
}

// Calls every live handler of kind I on o. Indexes, not iterators: a handler may add
// components to the object.
template <class I, class F>
void Send(SceneObject* o, F&& call) {
    if (!o) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (auto* h = ComponentAs<I>(c); h && Live(c)) call(*h);
    }
}

// An object and its parents, nearest first: on the stack for trees of ordinary depth.
class Chain {
public:
    explicit Chain(SceneObject* o) {
        for (; o; o = o->parent()) {
            if (n_ < kInline)
                inline_[n_] = o;
            else
                deep_.push_back(o);
            ++n_;
        }
    }
    size_t size() const { return n_; }
    SceneObject* operator[](size_t i) const { return i < kInline ? inline_[i] : deep_[i - kInline]; }
    bool Has(const SceneObject* o) const {
        for (size_t i = 0; i < n_; ++i)
            if ((*this)[i] == o) return true;
        return false;
    }

private:
    static constexpr size_t kInline = 32;
    SceneObject* inline_[kInline];
    std::vector<SceneObject*> deep_;
    size_t n_ = 0;
};

}  // namespace

PointerDispatch::Pointer& PointerDispatch::Get(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back({});
    pointers_.back().id = id;
    return pointers_.back();
}

bool PointerDispatch::IsPointerOverUi(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return bool(p.hovered);
    return false;
}

// Only live elements are tried (enabled UiImages and Texts, listed with the scene), each
// laid out along its own chain of parents up to its canvas; chains shared by several
// elements are laid out once. Of the elements containing the point, the one drawn last wins:
// the later canvas, then the later object depth first.
UiHit PointerDispatch::CastRay(const Scene& scene, Vec2 px, int w, int h) {
    Canvas::Collect(scene, canvases_);
    if (canvases_.empty()) return {};
    laidOut_.clear();
    laidOutOwner_.clear();
    if (laidOutIndex_.empty()) laidOutIndex_.resize(64);
    std::fill(laidOutIndex_.begin(), laidOutIndex_.end(), kNoNode);
    UiHit best;
    size_t bestCanvas = 0;
    auto consider = [&](SceneObject* o) {
        // The chain from the element up to (not including) the nearest object with a canvas,
        // or to the nearest one this ray has laid out already (its canvas is known).
        chain_.clear();
        const Canvas* owner = nullptr;
        size_t above = kNoNode;
        for (SceneObject* top = o; top; top = top->parent()) {
            if (const size_t i = laidOutIndex_[Slot(top)]; i != kNoNode) {
                above = i;
                owner = laidOutOwner_[i];
                break;
            }
            if ((owner = CanvasOn(scene, top))) break;
            chain_.push_back(top);
        }
        if (!owner) return;  // not under a canvas
        // The canvas's own object (its root node, if laid out) is no element.
        if (chain_.empty() && (above == kNoNode || laidOut_[above].object == owner->object())) return;
        size_t ci = 0;
        while (ci < canvases_.size() && canvases_[ci] != owner) ++ci;
        if (ci == canvases_.size()) return;  // its canvas is off: not laid out, not drawn
        if (best.object && (ci < bestCanvas || (ci == bestCanvas && HierarchyBefore(o, best.object)))) return;
        size_t node = above != kNoNode ? above : LaidOut(owner, nullptr, w, h, 0);
        for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) node = LaidOut(owner, *it, w, h, node);
        const UiNode& n = laidOut_[node];
        if (!n.blocksPointer) return;
        Affine2 inv;
        if (!n.toCanvas.Invert(inv)) return;
        Vec2 l = inv.Apply(owner->FromScreen(px, w, h));
        if (l.x >= n.rect.min.x && l.x <= n.rect.max.x && l.y >= n.rect.min.y && l.y <= n.rect.max.y) {
            best = {o, n.interactable};
            bestCanvas = ci;
        }
    };
    for (UiImage* img : scene.Registered<UiImage>())
        if (img->takesPointer) consider(img->object());
    for (Text* txt : scene.Registered<Text>())
        if (txt->takesPointer) consider(txt->object());
    return best;
}

const Canvas* PointerDispatch::CanvasOn(const Scene&, const SceneObject* o) {
    // The first canvas of the object, as Layout sees it; a disabled one still owns its subtree.
    // (A canvas is listed with the scene from its creation step, which an object on an
    // element's chain has had: the element itself is listed only while active.)
    return o->Get<Canvas>();
}

// The node of `o` laid out under the node at `parent` (the canvas's root when `o` is null),
// worked out once per ray; its index. The list is short (the live elements' chains).
size_t PointerDispatch::LaidOut(const Canvas* canvas, SceneObject* o, int w, int h, size_t parent) {
    const SceneObject* key = o ? o : canvas->object();
    // Found by an open-addressed table of the nodes' objects, rebuilt as it fills.
    if (laidOutIndex_.size() < 2 * (laidOut_.size() + 1)) {
        laidOutIndex_.assign(std::bit_ceil(std::max<size_t>(64, 4 * (laidOut_.size() + 1))), kNoNode);
        for (size_t i = 0; i < laidOut_.size(); ++i) laidOutIndex_[Slot(laidOut_[i].object)] = i;
    }
    const size_t slot = Slot(key);
    if (laidOutIndex_[slot] != kNoNode) return laidOutIndex_[slot];
    UiNode n = o ? Canvas::ChildNode(laidOut_[parent], o) : canvas->RootNode(w, h);
    laidOut_.push_back(n);
    laidOutOwner_.push_back(canvas);
    laidOutIndex_[slot] = laidOut_.size() - 1;
    return laidOut_.size() - 1;
}

size_t PointerDispatch::Slot(const SceneObject* key) const {
    const size_t mask = laidOutIndex_.size() - 1;  // a power of two
    size_t h = (reinterpret_cast<std::uintptr_t>(key) >> 4) & mask;
    while (laidOutIndex_[h] != kNoNode && laidOut_[laidOutIndex_[h]].object != key) h = (h + 1) & mask;
    return h;
}

void PointerDispatch::Hover(Pointer& p, SceneObject* now, const PointerInfo& e) {
    SceneObject* was = p.hovered.get();
    if (was == now) return;
    // Locals, not scratch members: a handler may dispatch again.
    const Chain oldChain(was), newChain(now);
    p.hovered = now;
    for (size_t i = 0; i < oldChain.size(); ++i)
        if (!newChain.Has(oldChain[i]))
            Send<IPointerLeaveReceiver>(oldChain[i], [&](IPointerLeaveReceiver& h) { h.OnPointerLeave(e); });
    for (size_t i = newChain.size(); i-- > 0;)
        if (!oldChain.Has(newChain[i]))
            Send<IPointerArriveReceiver>(newChain[i], [&](IPointerArriveReceiver& h) { h.OnPointerArrive(e); });
}

void PointerDispatch::PointerDown(const Scene& scene, int id, Vec2 px, int w, int h) {
    UiHit hit = CastRay(scene, px, w, h);
    Pointer& p = Get(id);
    p.pressPosition = px;
    PointerInfo e{id, px, px, hit.object};
    Hover(p, hit.object, e);
    p.pressed = nullptr;
    if (!hit.object || !hit.acceptsInput) return;
    if (SceneObject* down = FindHandler<IPressReceiver>(hit.object)) {
        p.pressed = down;
        Send<IPressReceiver>(down, [&](IPressReceiver& hd) { hd.OnPress(e); });
    } else {
        p.pressed = FindHandler<IClickReceiver>(hit.object);
    }
}

void PointerDispatch::PointerMove(const Scene& scene, int id, Vec2 px, int w, int h) {
    UiHit hit = CastRay(scene, px, w, h);
    Pointer& p = Get(id);
    Hover(p, hit.object, {id, px, p.pressPosition, hit.object});
}

void PointerDispatch::PointerUp(const Scene& scene, int id, Vec2 px, int w, int h, bool canceled) {
    UiHit hit = CastRay(scene, px, w, h);
    Pointer& ref = Get(id);
    Pointer p = ref;  // handlers may start other pointers and move the list
    std::erase_if(pointers_, [id](const Pointer& q) { return q.id == id; });
    PointerInfo e{id, px, p.pressPosition, hit.object};
    SceneObject* pressed = p.pressed.get();
    if (pressed) Send<IReleaseReceiver>(pressed, [&](IReleaseReceiver& hu) { hu.OnRelease(e); });
    if (!canceled && pressed && hit.object && hit.acceptsInput && FindHandler<IClickReceiver>(hit.object) == pressed)
        Send<IClickReceiver>(pressed, [&](IClickReceiver& hc) { hc.OnClick(e); });
    Hover(p, nullptr, e);
}

void PointerDispatch::Dispatch(Runtime& rt) {
    const Scene& scene = rt.scene();
    int w = rt.screenWidth(), h = rt.screenHeight();
    // Handlers may queue more input; that only reaches the next frame's list.
    for (const Touch& t : rt.input().touches()) {
        if (t.id >= kGameOnlyPointer) continue;
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(scene, t.id, t.position, w, h); break;
            case TouchPhase::Moved: PointerMove(scene, t.id, t.position, w, h); break;
            case TouchPhase::Ended: PointerUp(scene, t.id, t.position, w, h); break;
            case TouchPhase::Canceled: PointerUp(scene, t.id, t.position, w, h, true); break;
            case TouchPhase::Stationary: break;
        }
    }
}

}  // namespace Corvala::Engine
