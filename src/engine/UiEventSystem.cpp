/*
 * Turns touches into enter, exit, down, up and click calls on UI components. Every event starts
 * with a Raycast for the topmost object, then updates the hover chain and looks up the parents for
 * a handler. Per-pointer state lasts from the first event of an id until its up, and links the
 * down to a possible click.
 */
#include "engine/UiEventSystem.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/UiImage.h"

namespace Corvala::Engine {

namespace {

bool Live(const Component* c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); }

// Returns the object, not the component, since presses and clicks are matched by object. Disabled
// handlers are passed over and the climb goes on.
template <class I>
GameObject* FindHandler(GameObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (dynamic_cast<I*>(c.get()) && Live(c.get())) return o;
    return nullptr;
}

// Calls every live handler of kind I on o. Indexes, not iterators: a handler may add
// components to the object.
template <class I, class F>
void Send(GameObject* o, F&& call) {
    if (!o) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (auto* h = dynamic_cast<I*>(c); h && Live(c)) call(*h);
    }
}

bool TakesRay(const GameObject* o) {
    if (auto* img = o->GetComponent<UiImage>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* txt = o->GetComponent<Text>(); txt && txt->enabled() && txt->raycastTarget) return true;
    return false;
}

// Leaf first, root last; Hover depends on this order.
void Chain(GameObject* o, std::vector<GameObject*>& out) {
    out.clear();
    for (; o; o = o->parent()) out.push_back(o);
}

}  // namespace

// An unknown id gets a fresh entry, so a move without an earlier down is handled too.
UiEventSystem::Pointer& UiEventSystem::Get(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back({});
    pointers_.back().id = id;
    return pointers_.back();
}

bool UiEventSystem::IsPointerOverUi(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return bool(p.hovered);
    return false;
}

UiHit UiEventSystem::Raycast(const Scene& scene, Vec2 px, int w, int h) {
    Canvas::Collect(scene, canvases_);
    for (auto ci = canvases_.rbegin(); ci != canvases_.rend(); ++ci) {
        Canvas* canvas = *ci;
        canvas->Layout(w, h, nodes_);
        Vec2 u = canvas->FromScreen(px, w, h);
        for (auto ni = nodes_.rbegin(); ni != nodes_.rend(); ++ni) {
            const UiNode& n = *ni;
            if (!n.blocksRaycasts || !TakesRay(n.object)) continue;
            Affine2 inv;
            // A transform that cannot be inverted, such as one scaled to zero, covers no area and
            // cannot be hit.
            if (!n.toCanvas.Invert(inv)) continue;
            // The point is taken into the node's own space, so rotated elements are tested against
            // their plain rectangle. Edges count as inside.
            Vec2 l = inv.Apply(u);
            if (l.x >= n.rect.min.x && l.x <= n.rect.max.x && l.y >= n.rect.min.y && l.y <= n.rect.max.y)
                return {n.object, n.interactable};
        }
    }
    return {};
}

void UiEventSystem::Hover(Pointer& p, GameObject* now, const PointerEventData& e) {
    GameObject* was = p.hovered.get();
    if (was == now) return;
    // Locals, not scratch members: hover changes are rare and a handler may dispatch again.
    std::vector<GameObject*> oldChain, newChain;
    Chain(was, oldChain);
    Chain(now, newChain);
    // Stored before any handler runs, so handlers asking about this pointer see the new target.
    p.hovered = now;
    auto shared = [](const std::vector<GameObject*>& v, GameObject* o) { return std::find(v.begin(), v.end(), o) != v.end(); };
    // Exits run from the leaf up, enters from the root down, and shared ancestors hear nothing.
    // Going from a button to a label in the same panel sends one exit to the button and one enter
    // to the label.
    for (GameObject* o : oldChain)
        if (!shared(newChain, o)) Send<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (!shared(oldChain, *it)) Send<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void UiEventSystem::PointerDown(const Scene& scene, int id, Vec2 px, int w, int h) {
    UiHit hit = Raycast(scene, px, w, h);
    Pointer& p = Get(id);
    p.pressPosition = px;
    PointerEventData e{id, px, px, hit.object};
    Hover(p, hit.object, e);
    p.pressed = nullptr;
    if (!hit.object || !hit.acceptsInput) return;
    if (GameObject* down = FindHandler<IPointerDownHandler>(hit.object)) {
        p.pressed = down;
        Send<IPointerDownHandler>(down, [&](IPointerDownHandler& hd) { hd.OnPointerDown(e); });
    } else {
        // Without a down handler, the click candidate is remembered so that PointerUp can still
        // match it.
        p.pressed = FindHandler<IPointerClickHandler>(hit.object);
    }
}

void UiEventSystem::PointerMove(const Scene& scene, int id, Vec2 px, int w, int h) {
    UiHit hit = Raycast(scene, px, w, h);
    Pointer& p = Get(id);
    Hover(p, hit.object, {id, px, p.pressPosition, hit.object});
}

void UiEventSystem::PointerUp(const Scene& scene, int id, Vec2 px, int w, int h, bool canceled) {
    UiHit hit = Raycast(scene, px, w, h);
    Pointer& ref = Get(id);
    Pointer p = ref;  // handlers may start other pointers and move the list
    // Removed before the handlers run, so one that starts a new press with this id gets a clean
    // entry.
    std::erase_if(pointers_, [id](const Pointer& q) { return q.id == id; });
    PointerEventData e{id, px, p.pressPosition, hit.object};
    GameObject* pressed = p.pressed.get();
    // The up goes to the pressed object even when the pointer lifts elsewhere.
    if (pressed) Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& hu) { hu.OnPointerUp(e); });
    // Pressing button A and lifting over button B gives no click, because the handler found under
    // the lift is not the pressed one.
    if (!canceled && pressed && hit.object && hit.acceptsInput && FindHandler<IPointerClickHandler>(hit.object) == pressed)
        Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& hc) { hc.OnPointerClick(e); });
    // Works on the copy, only to send the remaining exits.
    Hover(p, nullptr, e);
}

void UiEventSystem::ProcessInput(Runtime& rt) {
    const Scene& scene = rt.scene();
    int w = rt.screenWidth(), h = rt.screenHeight();
    // Handlers may queue more input; that only reaches the next frame's list.
    for (const Touch& t : rt.input().touches()) {
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(scene, t.fingerId, t.position, w, h); break;
            case TouchPhase::Moved: PointerMove(scene, t.fingerId, t.position, w, h); break;
            case TouchPhase::Ended: PointerUp(scene, t.fingerId, t.position, w, h); break;
            case TouchPhase::Canceled: PointerUp(scene, t.fingerId, t.position, w, h, true); break;
            // No ray is cast for a resting finger, so UI that moves beneath it does not change the
            // hover.
            case TouchPhase::Stationary: break;
        }
    }
}

}  // namespace Corvala::Engine
