/*
 * Converts between screen pixels and canvas units, flattens a canvas's tree into a list of
 * laid-out nodes, and gathers a scene's canvases in sorting order. Layout sizes the root from the
 * scale factor, then walks down with each node passing its rectangle, transform and group state to
 * its children. ToScreen and FromScreen use the same factor, so a point maps back to itself only
 * with the same window size.
 */
#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace Corvala::Engine {

// Blends the two axis ratios as logarithms, so opposite changes cancel out. With a 1000x1000
// reference, a 500x2000 window and a match of 0.5, the logs are -1 and 1, their blend is 0 and the
// scale is 1; averaging the plain ratios would give 1.25. The floors of 1 keep the division and
// the logarithm finite for an empty window.
float Canvas::ScaleFactor(int w, int h) const {
    float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
    float m = Mathf::Clamp01(matchWidthOrHeight);
    float lw = std::log2(float(std::max(1, w)) / rw), lh = std::log2(float(std::max(1, h)) / rh);
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::Size(int w, int h) const {
    float s = ScaleFactor(w, h);
    return {float(w) / s, float(h) / s};
}

// Canvas y grows upward and screen y downward, hence the flip: at scale 2 in a window 800 high,
// canvas y 100 lands on pixel row 600.
Vec2 Canvas::ToScreen(Vec2 p, int w, int h) const {
    float s = ScaleFactor(w, h);
    return {p.x * s, float(h) - p.y * s};
}

Vec2 Canvas::FromScreen(Vec2 px, int w, int h) const {
    float s = ScaleFactor(w, h);
    return {px.x / s, (float(h) - px.y) / s};
}

namespace {

// Appends each node before its descendants and siblings in child order, so a parent always
// precedes its children in the list.
void LayoutChildren(const GameObject* parent, const UiNode& p, std::vector<UiNode>& out) {
    for (auto& childPtr : parent->children()) {
        GameObject* child = childPtr.get();
        if (!child->activeInHierarchy() || child->IsDestroyed()) continue;
        if (child->GetComponent<Canvas>()) continue;  // a canvas of its own: laid out by itself
        UiNode n;
        n.object = child;
        n.element = child->GetComponent<UiElement>();
        Affine2 toParent;
        n.rect = UiElement::Layout(n.element, *child->transform(), p.rect, toParent);
        n.toCanvas = p.toCanvas * toParent;
        n.alpha = p.alpha;
        n.interactable = p.interactable;
        n.blocksRaycasts = p.blocksRaycasts;
        // Group alphas multiply down the tree (0.5 inside 0.5 gives 0.25), while the two flags can
        // only be switched off on the way down, never back on. A disabled group changes nothing.
        if (auto* g = child->GetComponent<CanvasGroup>(); g && g->enabled()) {
            n.alpha *= Mathf::Clamp01(g->alpha);
            n.interactable = n.interactable && g->interactable;
            n.blocksRaycasts = n.blocksRaycasts && g->blocksRaycasts;
        }
        out.push_back(n);
        // Copy: push_back in the recursion may move the vector's storage.
        UiNode self = n;
        LayoutChildren(child, self, out);
    }
}

}  // namespace

// The canvas's own object seeds the walk but is not put in the list. Groups on objects above the
// canvas are not consulted.
void Canvas::Layout(int w, int h, std::vector<UiNode>& out) const {
    out.clear();
    UiNode root;
    root.object = gameObject();
    root.rect = {{0, 0}, Size(w, h)};
    if (auto* g = gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
        root.alpha = Mathf::Clamp01(g->alpha);
        root.interactable = g->interactable;
        root.blocksRaycasts = g->blocksRaycasts;
    }
    LayoutChildren(gameObject(), root, out);
}

void Canvas::Collect(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (auto& r : scene.roots()) {
        // Depth-first, active objects only, without building a temporary list per root.
        struct Walk {
            // An inactive object hides its whole subtree, but a disabled canvas is merely left
            // out: the canvases nested below it are still found.
            static void Go(const GameObject* o, std::vector<Canvas*>& out) {
                if (!o->activeInHierarchy() || o->IsDestroyed()) return;
                if (auto* c = o->GetComponent<Canvas>(); c && c->enabled()) out.push_back(c);
                for (auto& ch : o->children()) Go(ch.get(), out);
            }
        };
        Walk::Go(r.get(), out);
    }
    // Insertion sort: stable, and no scratch buffer for the handful of canvases.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j) std::swap(out[j], out[j - 1]);
}

}  // namespace Corvala::Engine
