/*
 * Works out how many pixels a canvas unit takes and lays out the hierarchy under a canvas as nodes
 * in draw order. The scale gives the canvas size, which becomes the root node's rectangle; each
 * child node is built from its parent's, taking over transform, fading and input flags, so the
 * parent's node must exist first. Collect filters and sorts the scene's registered canvases, and
 * the hooks at the end keep that list and those of images and texts current.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/HierarchyOrder.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine {

float Canvas::ScaleFactor(int w, int h) const {
    if (screenPixels) return 1;
    float rw = referenceSize.x > 0 ? referenceSize.x : 1;
    float rh = referenceSize.y > 0 ? referenceSize.y : 1;
    // A 2160 x 1920 window over a 1080 x 1920 reference gives min(2, 1) = 1, so the canvas is 2160
    // units wide.
    if (fitReference) return std::min(float(std::max(1, w)) / rw, float(std::max(1, h)) / rh);
    float m = Scalar::Clamp01(matchHeight);
    // A window side of 0 counts as 1, which keeps the logarithms finite.
    float lw = std::log2(float(std::max(1, w)) / rw), lh = std::log2(float(std::max(1, h)) / rh);
    // Blending logarithms blends the ratios geometrically: 2 and 1 with m = 0.5 give 2^0.5, about
    // 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::Size(int w, int h) const {
    float s = ScaleFactor(w, h);
    return {float(w) / s, float(h) / s};
}

Vec2 Canvas::ToScreen(Vec2 p, int w, int h) const {
    float s = ScaleFactor(w, h);
    // With h = 1920 and s = 2, a y of 100 units lands at pixel 1720.
    return {p.x * s, float(h) - p.y * s};
}

Vec2 Canvas::FromScreen(Vec2 px, int w, int h) const {
    float s = ScaleFactor(w, h);
    return {px.x / s, (float(h) - px.y) / s};
}

namespace {
void Fade(UiNode& n, const PanelGroup& g) {
    const float a = Scalar::Clamp01(g.alpha);
    if (!g.opaque) {
        n.alpha *= a;
        return;
    }
    // The undimmed shares multiply: a dim of 0.5 meeting a group alpha of 0.5 becomes 1 - 0.5 *
    // 0.5 = 0.75.
    n.dim = 1 - (1 - n.dim) * a;
    n.dimColor = g.dimColor;
}
}  // namespace

UiNode Canvas::RootNode(int w, int h) const {
    UiNode root;
    root.object = object();
    root.rect = {{0, 0}, Size(w, h)};
    if (auto* g = object()->Get<PanelGroup>(); g && g->enabled()) {
        Fade(root, *g);
        root.interactable = g->interactable;
        root.blocksPointer = g->blocksPointer;
    }
    return root;
}

UiNode Canvas::ChildNode(const UiNode& p, SceneObject* child) {
    UiNode n;
    n.object = child;
    n.element = child->Get<UiElement>();
    Affine2 toParent;
    n.rect = UiElement::Layout(n.element, *child->transform(), p.rect, toParent);
    n.toCanvas = p.toCanvas * toParent;
    n.alpha = p.alpha;
    n.dim = p.dim;
    n.dimColor = p.dimColor;
    n.interactable = p.interactable;
    n.blocksPointer = p.blocksPointer;
    if (auto* g = child->Get<PanelGroup>(); g && g->enabled()) {
        Fade(n, *g);
        // A group can only take input away: true here does not undo an ancestor's refusal.
        n.interactable = n.interactable && g->interactable;
        n.blocksPointer = n.blocksPointer && g->blocksPointer;
    }
    return n;
}

namespace {

void LayoutChildren(const SceneObject* parent, const UiNode& p, std::vector<UiNode>& out) {
    for (auto& childPtr : parent->children()) {
        SceneObject* child = childPtr.get();
        // Skipping a child leaves out its whole subtree.
        if (!child->activeInTree() || child->IsDestroyed()) continue;
        if (child->Get<Canvas>()) continue;  // a canvas of its own: laid out by itself
        UiNode n = Canvas::ChildNode(p, child);
        out.push_back(n);
        LayoutChildren(child, n, out);  // n, not out.back(): the recursion may move the storage
    }
}

}  // namespace

void Canvas::Layout(int w, int h, std::vector<UiNode>& out) const {
    out.clear();
    LayoutChildren(object(), RootNode(w, h), out);
}

void Canvas::Collect(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    // Disabled canvases stay registered, so they are filtered here; of several on one object, only
    // the one Get returns counts.
    for (Canvas* c : scene.Registered<Canvas>())
        if (c->enabledAndActive() && c->object()->Get<Canvas>() == c) out.push_back(c);
    // Insertion sort: stable, and no scratch buffer for the handful of canvases.
    auto before = [](const Canvas* a, const Canvas* b) {
        return a->drawOrder != b->drawOrder ? a->drawOrder < b->drawOrder : HierarchyBefore(a->object(), b->object());
    };
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

void Canvas::OnCreate() { object()->scene()->Register<Canvas>(this); }
void Canvas::OnDestroyed() { object()->scene()->Unregister<Canvas>(this); }

// Unlike canvases, images and texts are listed only between being enabled and disabled.
void UiImage::OnEnabled() { object()->scene()->Register<UiImage>(this); }
void UiImage::OnDisabled() { object()->scene()->Unregister<UiImage>(this); }
void Text::OnEnabled() { object()->scene()->Register<Text>(this); }
void Text::OnDisabled() { object()->scene()->Unregister<Text>(this); }

}  // namespace Corvala::Engine
