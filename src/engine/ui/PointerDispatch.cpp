#include "engine/ui/PointerDispatch.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine {

PointerDispatch& PointerDispatch::InstallIn(Runtime& runtime) {
    if (auto* d = runtime.Find<PointerDispatch>()) return *d;
    auto& d = runtime.Install<PointerDispatch>();
    runtime.SetStage(Stage::Pointer, &d);
    return d;
}

namespace {

bool Live(const Component* c) { return c && !c->IsDestroyed() && c->enabledAndActive(); }

template <class I>
SceneObject* FindHandler(SceneObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (dynamic_cast<I*>(c.get()) && Live(c.get())) return o;
    return nullptr;
}

// Calls every live handler of kind I on o. Indexes, not iterators: a handler may add
// components to the object.
template <class I, class F>
void Send(SceneObject* o, F&& call) {
    if (!o) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (auto* h = dynamic_cast<I*>(c); h && Live(c)) call(*h);
    }
}

bool TakesRay(const SceneObject* o) {
    if (auto* img = o->Get<UiImage>(); img && img->enabled() && img->takesPointer) return true;
    if (auto* txt = o->Get<Text>(); txt && txt->enabled() && txt->takesPointer) return true;
    return false;
}

void Chain(SceneObject* o, std::vector<SceneObject*>& out) {
    out.clear();
    for (; o; o = o->parent()) out.push_back(o);
}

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

UiHit PointerDispatch::CastRay(const Scene& scene, Vec2 px, int w, int h) {
    Canvas::Collect(scene, canvases_);
    for (auto ci = canvases_.rbegin(); ci != canvases_.rend(); ++ci) {
        Canvas* canvas = *ci;
        canvas->Layout(w, h, nodes_);
        Vec2 u = canvas->FromScreen(px, w, h);
        for (auto ni = nodes_.rbegin(); ni != nodes_.rend(); ++ni) {
            const UiNode& n = *ni;
            if (!n.blocksPointer || !TakesRay(n.object)) continue;
            Affine2 inv;
            if (!n.toCanvas.Invert(inv)) continue;
            Vec2 l = inv.Apply(u);
            if (l.x >= n.rect.min.x && l.x <= n.rect.max.x && l.y >= n.rect.min.y && l.y <= n.rect.max.y)
                return {n.object, n.interactable};
        }
    }
    return {};
}

void PointerDispatch::Hover(Pointer& p, SceneObject* now, const PointerInfo& e) {
    SceneObject* was = p.hovered.get();
    if (was == now) return;
    // Locals, not scratch members: hover changes are rare and a handler may dispatch again.
    std::vector<SceneObject*> oldChain, newChain;
    Chain(was, oldChain);
    Chain(now, newChain);
    p.hovered = now;
    auto shared = [](const std::vector<SceneObject*>& v, SceneObject* o) { return std::find(v.begin(), v.end(), o) != v.end(); };
    for (SceneObject* o : oldChain)
        if (!shared(newChain, o)) Send<IPointerLeaveReceiver>(o, [&](IPointerLeaveReceiver& h) { h.OnPointerLeave(e); });
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (!shared(oldChain, *it)) Send<IPointerArriveReceiver>(*it, [&](IPointerArriveReceiver& h) { h.OnPointerArrive(e); });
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
