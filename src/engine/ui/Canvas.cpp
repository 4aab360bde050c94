#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/PanelGroup.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scene.h"

namespace Corvala::Engine {

float Canvas::ScaleFactor(int w, int h) const {
    if (screenPixels) return 1;
    float rw = referenceSize.x > 0 ? referenceSize.x : 1;
    float rh = referenceSize.y > 0 ? referenceSize.y : 1;
    float m = Scalar::Clamp01(matchHeight);
    float lw = std::log2(float(std::max(1, w)) / rw), lh = std::log2(float(std::max(1, h)) / rh);
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::Size(int w, int h) const {
    float s = ScaleFactor(w, h);
    return {float(w) / s, float(h) / s};
}

Vec2 Canvas::ToScreen(Vec2 p, int w, int h) const {
    float s = ScaleFactor(w, h);
    return {p.x * s, float(h) - p.y * s};
}

Vec2 Canvas::FromScreen(Vec2 px, int w, int h) const {
    float s = ScaleFactor(w, h);
    return {px.x / s, (float(h) - px.y) / s};
}

namespace {

void LayoutChildren(const SceneObject* parent, const UiNode& p, std::vector<UiNode>& out) {
    for (auto& childPtr : parent->children()) {
        SceneObject* child = childPtr.get();
        if (!child->activeInTree() || child->IsDestroyed()) continue;
        if (child->Get<Canvas>()) continue;  // a canvas of its own: laid out by itself
        UiNode n;
        n.object = child;
        n.element = child->Get<UiElement>();
        Affine2 toParent;
        n.rect = UiElement::Layout(n.element, *child->transform(), p.rect, toParent);
        n.toCanvas = p.toCanvas * toParent;
        n.alpha = p.alpha;
        n.interactable = p.interactable;
        n.blocksPointer = p.blocksPointer;
        if (auto* g = child->Get<PanelGroup>(); g && g->enabled()) {
            n.alpha *= Scalar::Clamp01(g->alpha);
            n.interactable = n.interactable && g->interactable;
            n.blocksPointer = n.blocksPointer && g->blocksPointer;
        }
        out.push_back(n);
        // Copy: push_back in the recursion may move the vector's storage.
        UiNode self = n;
        LayoutChildren(child, self, out);
    }
}

}  // namespace

void Canvas::Layout(int w, int h, std::vector<UiNode>& out) const {
    out.clear();
    UiNode root;
    root.object = object();
    root.rect = {{0, 0}, Size(w, h)};
    if (auto* g = object()->Get<PanelGroup>(); g && g->enabled()) {
        root.alpha = Scalar::Clamp01(g->alpha);
        root.interactable = g->interactable;
        root.blocksPointer = g->blocksPointer;
    }
    LayoutChildren(object(), root, out);
}

void Canvas::Collect(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (auto& r : scene.roots()) {
        // Depth-first, active objects only, without building a temporary list per root.
        struct Walk {
            static void Go(const SceneObject* o, std::vector<Canvas*>& out) {
                if (!o->activeInTree() || o->IsDestroyed()) return;
                if (auto* c = o->Get<Canvas>(); c && c->enabled()) out.push_back(c);
                for (auto& ch : o->children()) Go(ch.get(), out);
            }
        };
        Walk::Go(r.get(), out);
    }
    // Insertion sort: stable, and no scratch buffer for the handful of canvases.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->drawOrder < out[j - 1]->drawOrder; --j) std::swap(out[j], out[j - 1]);
}

}  // namespace Corvala::Engine
