#include "engine/ui/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/ui/HierarchyOrder.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine {

namespace {

// Quads may reach this far beyond the target before they are cut back: pictures standing
// over an edge (a step, a spike) stay whole and sample as they always did, while a stretched
// one never costs a software renderer a buffer much larger than the screen.
constexpr float kClipMargin = 256;

// Depth first, then by place among the object's components.
bool DrawnBefore(const Component* a, const Component* b) {
    if (a == b) return false;  // a sort may hold an element against itself: never "before" it
    const SceneObject* oa = a->object();
    const SceneObject* ob = b->object();
    if (oa != ob) return HierarchyBefore(oa, ob);
    for (const auto& c : oa->components()) {
        if (c.get() == a) return true;
        if (c.get() == b) return false;
    }
    return false;
}

// Whether a drawer's picture, however it is turned, lies wholly outside `view`: its corners
// all would, so it can be left out before they are worked out (most of a level is off
// screen). Only a sure miss counts: a margin covers the rounding of the corners' arithmetic,
// and a value that is not finite never compares as outside.
bool OutOfReach(const SpriteDrawer& r, const WorldPlacement& w, const Rect2& view) {
    const Vec2 size = r.sprite->worldSize(), pv = r.sprite->pivot;
    const float ex = std::max(std::fabs(pv.x), std::fabs(1 - pv.x)) * std::fabs(size.x) * std::fabs(w.scale.x);
    const float ey = std::max(std::fabs(pv.y), std::fabs(1 - pv.y)) * std::fabs(size.y) * std::fabs(w.scale.y);
    const Quat& q = w.rotation;
    // Quat::Rotate gives (1 - n) v + n R v for a quaternion of squared length n: no longer
    // than (|1 - n| + n) |v|.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const Vec3 p = w.position;
    const float slack = 1e-3f + 1e-5f * (std::fabs(p.x) + std::fabs(p.y));
    const float reach = std::sqrt(ex * ex + ey * ey) * (std::fabs(1 - n) + n) * 1.001f + slack;
    return p.x + reach < view.min.x || p.x - reach > view.max.x || p.y + reach < view.min.y || p.y - reach > view.max.y;
}

// Adds a quad of `sprite` (null: solid) tinted `color`, as a rectangle when it is one colour
// and sits square; leaves it out when none of it is on the target. Its pixels are not asked
// for: the backend draws them only if it draws the quad.
void AddQuad(RenderList& out, const Rect2& target, const Sprite* sprite, const Vec2* corners, float uvRight,
             Color color) {
    if (sprite && sprite->larger) {
        const Vec2 across = corners[1] + corners[0] * -1.f;
        const float shown = std::sqrt(across.x * across.x + across.y * across.y) / std::max(uvRight, 1e-6f);
        while (sprite->larger && shown > float(sprite->width) * 1.5f) sprite = sprite->larger.get();
    }
    DrawItem& d = out.items.emplace_back();
    d.kind = DrawItem::Kind::Quad;
    d.sprite = sprite;
    for (int i = 0; i < 4; ++i) d.corners[i] = corners[i];
    d.uv[1].x = d.uv[2].x = uvRight;
    d.color = color;
    Color solid = Color::White();
    if ((!sprite || sprite->OneColor(solid)) && IsAxisAligned(d)) {
        d.kind = DrawItem::Kind::Rect;
        d.sprite = nullptr;
        d.color = color * solid;
    }
    const bool textured = d.sprite != nullptr;
    if (!ClipQuad(d, target, textured ? kClipMargin : 0, textured ? sprite->width : 0, textured ? sprite->height : 0))
        out.items.pop_back();
}

// A colour under opaque groups below 1: mixed toward their dim colour, its alpha kept.
Color Dimmed(Color c, const UiNode& n) {
    if (n.dim <= 0) return c;
    return {Scalar::Lerp(c.r, n.dimColor.r, n.dim), Scalar::Lerp(c.g, n.dimColor.g, n.dim),
            Scalar::Lerp(c.b, n.dimColor.b, n.dim), c.a};
}

// Strings up to this long keep their characters in place, with no buffer of their own.
const size_t kInPlace = std::string().capacity();

}  // namespace

// One laid-out object of a canvas: where its rectangle's points fall on the target.
struct SceneRenderer::NodePlace {
    const Canvas& canvas;
    const UiNode& node;
    int width, height;
    Vec2 Corner(float x, float y) const { return canvas.ToScreen(node.toCanvas.Apply({x, y}), width, height); }
};

void SceneRenderer::Build(const Scene& scene, int width, int height, RenderList& out) {
    out.width = width;
    out.height = height;
    KeepTextRoom(out);
    out.items.clear();
    const Rect2 target{{0, 0}, {float(std::max(1, width)), float(std::max(1, height))}};
    // The steps of "What is drawn, in order" (docs/ENGINE.md), numbered as there.
    const Camera* cam = Camera::Main(scene);
    out.clear = ClearColor(cam);                         // 1
    if (cam) AddWorldSprites(scene, *cam, target, out);  // 2
    AddCanvases(scene, width, height, target, out);      // 3
}

void SceneRenderer::KeepTextRoom(RenderList& out) {
    // The strings of long texts keep their buffers for this frame's texts (the same ones,
    // mostly): a label longer than a string holds in place is not allocated every frame.
    for (DrawItem& d : out.items)
        if (d.text.capacity() > kInPlace) textRoom_.push_back(std::move(d.text));
}

Color SceneRenderer::ClearColor(const Camera* cam) { return cam ? cam->clearColor : Color::Black(); }

void SceneRenderer::AddWorldSprites(const Scene& scene, const Camera& cam, const Rect2& target, RenderList& out) {
    // The view for this target's aspect (the runtime's screen is the same size on every
    // host; tests may render other sizes).
    const float W = target.max.x, H = target.max.y;
    Vec3 cp = cam.transform()->position();
    float hh = cam.halfHeight, hw = hh * W / H;
    Rect2 view{{cp.x - hw, cp.y - hh}, {cp.x + hw, cp.y + hh}};
    auto toScreen = [&](Vec3 p) { return Vec2{(p.x - view.min.x) / (2 * hw) * W, (view.max.y - p.y) / (2 * hh) * H}; };

    // Only enabled drawers on active objects are listed; siblings share their parent's
    // placement, worked out once.
    sprites_.clear();
    const Transform* lastParent = nullptr;
    WorldPlacement parentPlacement;
    for (const SpriteDrawer* r : scene.Registered<SpriteDrawer>()) {
        if (!r->sprite || !r->sprite->hasPicture() || r->color.a <= 0) continue;
        const Transform* t = r->transform();
        const Transform* p = t->parent();
        WorldPlacement placement;
        if (!p) {
            placement = WorldPlacement::Of(*t);
        } else {
            if (p != lastParent) {
                parentPlacement = WorldPlacement::Of(*p);
                lastParent = p;
            }
            placement = parentPlacement.Child(*t);
        }
        if (OutOfReach(*r, placement, view)) continue;
        Vec3 c[4];
        r->WorldCorners(placement, c);  // bottom-left, bottom-right, top-right, top-left
        Rect2 b{{c[0].x, c[0].y}, {c[0].x, c[0].y}};
        for (const Vec3& q : c) {
            b.min = {std::min(b.min.x, q.x), std::min(b.min.y, q.y)};
            b.max = {std::max(b.max.x, q.x), std::max(b.max.y, q.y)};
        }
        if (!view.Overlaps(b)) continue;
        sprites_.push_back({r, r->drawOrder, {toScreen(c[3]), toScreen(c[2]), toScreen(c[1]), toScreen(c[0])}});
    }
    // Ties in drawOrder are rare, so the hierarchy is asked only for them.
    std::sort(sprites_.begin(), sprites_.end(), [](const SpriteEntry& a, const SpriteEntry& b) {
        return a.order != b.order ? a.order < b.order : DrawnBefore(a.renderer, b.renderer);
    });
    for (const SpriteEntry& e : sprites_) {
        const SpriteDrawer* r = e.renderer;
        AddQuad(out, target, r->sprite.get(), e.corners, 1, r->color);
    }
}

void SceneRenderer::AddCanvases(const Scene& scene, int width, int height, const Rect2& target, RenderList& out) {
    Canvas::Collect(scene, canvases_);
    for (const Canvas* canvas : canvases_) {
        canvas->Layout(width, height, nodes_);
        const float s = canvas->ScaleFactor(width, height);
        for (const UiNode& n : nodes_) {
            if (n.alpha <= 0) continue;
            const NodePlace place{*canvas, n, width, height};
            if (auto* img = n.object->Get<UiImage>(); img && img->enabled()) AddImage(*img, place, target, out);
            if (auto* txt = n.object->Get<Text>(); txt && txt->enabled() && !txt->text.empty())
                AddText(*txt, place, s, out);
        }
    }
}

void SceneRenderer::AddImage(const UiImage& img, const NodePlace& place, const Rect2& target, RenderList& out) {
    const UiNode& n = place.node;
    const Rect2& rc = n.rect;
    float fill = Scalar::Clamp01(img.fill);
    Color col = Dimmed(img.color, n);
    col.a *= n.alpha;
    if (!(fill > 0 && col.a > 0)) return;
    float x1 = rc.min.x + (rc.max.x - rc.min.x) * fill;
    const bool pictured = img.sprite && img.sprite->hasPicture();
    const Vec2 corners[4] = {place.Corner(rc.min.x, rc.max.y), place.Corner(x1, rc.max.y), place.Corner(x1, rc.min.y),
                             place.Corner(rc.min.x, rc.min.y)};
    AddQuad(out, target, pictured ? img.sprite.get() : nullptr, corners, fill, col);
}

void SceneRenderer::AddText(const Text& txt, const NodePlace& place, float scale, RenderList& out) {
    const UiNode& n = place.node;
    const Rect2& rc = n.rect;
    Color col = Dimmed(txt.color, n);
    col.a *= n.alpha;
    float yScale = std::sqrt(n.toCanvas.c * n.toCanvas.c + n.toCanvas.d * n.toCanvas.d);
    float px = txt.fontSize * scale * yScale;
    if (!(col.a > 0 && px >= 1 && txt.fontSize * yScale >= txt.smallest)) return;
    // Texts are drawn upright: the box is the bounds of the turned rectangle.
    Vec2 p[4] = {place.Corner(rc.min.x, rc.max.y), place.Corner(rc.max.x, rc.max.y), place.Corner(rc.max.x, rc.min.y),
                 place.Corner(rc.min.x, rc.min.y)};
    Vec2 lo = p[0], hi = p[0];
    for (auto& q : p) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // The rim: the text in its colour, shifted round eight ways, under the text.
    const float rim = txt.outlineWidth * scale * yScale;
    Color rimColor = Dimmed(txt.outline, n);
    rimColor.a *= n.alpha;
    if (rim > 0 && rimColor.a > 0) {
        constexpr float kDiagonal = 0.7071f;
        static constexpr Vec2 kWays[8] = {{1, 0},
                                          {-1, 0},
                                          {0, 1},
                                          {0, -1},
                                          {kDiagonal, kDiagonal},
                                          {-kDiagonal, kDiagonal},
                                          {kDiagonal, -kDiagonal},
                                          {-kDiagonal, -kDiagonal}};
        for (const Vec2& way : kWays) {
            const Vec2 o = way * rim;
            DrawItem& r = out.items.emplace_back();
            r.kind = DrawItem::Kind::Text;
            r.corners[0] = lo + o;
            r.corners[1] = Vec2{hi.x, lo.y} + o;
            r.corners[2] = hi + o;
            r.corners[3] = Vec2{lo.x, hi.y} + o;
            r.text = txt.text;
            r.fontPx = px;
            r.align = txt.alignment;
            r.color = rimColor;
        }
    }
    DrawItem& d = out.items.emplace_back();
    d.kind = DrawItem::Kind::Text;
    d.corners[0] = lo;
    d.corners[1] = {hi.x, lo.y};
    d.corners[2] = hi;
    d.corners[3] = {lo.x, hi.y};
    if (txt.text.size() > kInPlace && !textRoom_.empty()) {
        d.text = std::move(textRoom_.back());
        textRoom_.pop_back();
    }
    d.text = txt.text;
    d.fontPx = px;
    d.align = txt.alignment;
    d.color = col;
}

}  // namespace Corvala::Engine
