#include "engine/ui/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine {

void SceneRenderer::CollectSprites(const SceneObject* o) {
    if (!o->activeInTree() || o->IsDestroyed()) return;
    for (auto& c : o->components())
        if (auto* r = dynamic_cast<const SpriteDrawer*>(c.get()); r && r->enabled() && !r->IsDestroyed())
            sprites_.push_back({r, r->drawOrder, int(sprites_.size())});
    for (auto& ch : o->children()) CollectSprites(ch.get());
}

void SceneRenderer::Build(const Scene& scene, int width, int height, RenderList& out) {
    out.width = width;
    out.height = height;
    out.items.clear();
    const float W = float(std::max(1, width)), H = float(std::max(1, height));

    const Camera* cam = Camera::Main(scene);
    out.clear = cam ? cam->clearColor : Color::Black();
    if (cam) {
        // The view for this target's aspect (the runtime's screen is the same size on every
        // host; tests may render other sizes).
        Vec3 cp = cam->transform()->position();
        float hh = cam->halfHeight, hw = hh * W / H;
        Rect2 view{{cp.x - hw, cp.y - hh}, {cp.x + hw, cp.y + hh}};
        auto toScreen = [&](Vec3 p) { return Vec2{(p.x - view.min.x) / (2 * hw) * W, (view.max.y - p.y) / (2 * hh) * H}; };

        sprites_.clear();
        for (auto& r : scene.roots()) CollectSprites(r.get());
        // The hierarchy index breaks ties: stable without stable_sort's scratch buffer.
        std::sort(sprites_.begin(), sprites_.end(), [](const SpriteEntry& a, const SpriteEntry& b) {
            return a.order != b.order ? a.order < b.order : a.index < b.index;
        });
        for (const SpriteEntry& e : sprites_) {
            const SpriteDrawer* r = e.renderer;
            if (!r->sprite || !r->sprite->image || r->color.a <= 0) continue;
            if (!view.Overlaps(r->bounds())) continue;
            Vec3 c[4];
            r->WorldCorners(c);  // bottom-left, bottom-right, top-right, top-left
            DrawItem& d = out.items.emplace_back();
            d.kind = DrawItem::Kind::Quad;
            d.image = r->sprite->image.get();
            d.imageVersion = r->sprite->version;
            d.corners[0] = toScreen(c[3]);
            d.corners[1] = toScreen(c[2]);
            d.corners[2] = toScreen(c[1]);
            d.corners[3] = toScreen(c[0]);
            d.color = r->color;
        }
    }

    Canvas::Collect(scene, canvases_);
    for (const Canvas* canvas : canvases_) {
        canvas->Layout(width, height, nodes_);
        float s = canvas->ScaleFactor(width, height);
        for (const UiNode& n : nodes_) {
            if (n.alpha <= 0) continue;
            auto corner = [&](float x, float y) { return canvas->ToScreen(n.toCanvas.Apply({x, y}), width, height); };
            const Rect2& rc = n.rect;
            if (auto* img = n.object->Get<UiImage>(); img && img->enabled()) {
                float fill = Scalar::Clamp01(img->fill);
                Color col = img->color;
                col.a *= n.alpha;
                if (fill > 0 && col.a > 0) {
                    float x1 = rc.min.x + (rc.max.x - rc.min.x) * fill;
                    DrawItem& d = out.items.emplace_back();
                    d.kind = DrawItem::Kind::Quad;
                    if (img->sprite && img->sprite->image) {
                        d.image = img->sprite->image.get();
                        d.imageVersion = img->sprite->version;
                    }
                    d.corners[0] = corner(rc.min.x, rc.max.y);
                    d.corners[1] = corner(x1, rc.max.y);
                    d.corners[2] = corner(x1, rc.min.y);
                    d.corners[3] = corner(rc.min.x, rc.min.y);
                    d.uv[1].x = d.uv[2].x = fill;
                    d.color = col;
                }
            }
            if (auto* txt = n.object->Get<Text>(); txt && txt->enabled() && !txt->text.empty()) {
                Color col = txt->color;
                col.a *= n.alpha;
                float yScale = std::sqrt(n.toCanvas.c * n.toCanvas.c + n.toCanvas.d * n.toCanvas.d);
                float px = txt->fontSize * s * yScale;
                if (col.a > 0 && px >= 1) {
                    // Texts are drawn upright: the box is the bounds of the turned rectangle.
                    Vec2 p[4] = {corner(rc.min.x, rc.max.y), corner(rc.max.x, rc.max.y), corner(rc.max.x, rc.min.y),
                                 corner(rc.min.x, rc.min.y)};
                    Vec2 lo = p[0], hi = p[0];
                    for (auto& q : p) {
                        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
                        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
                    }
                    DrawItem& d = out.items.emplace_back();
                    d.kind = DrawItem::Kind::Text;
                    d.corners[0] = lo;
                    d.corners[1] = {hi.x, lo.y};
                    d.corners[2] = hi;
                    d.corners[3] = {lo.x, hi.y};
                    d.text = txt->text;
                    d.fontPx = px;
                    d.align = txt->alignment;
                    d.color = col;
                }
            }
        }
    }
}

}  // namespace Corvala::Engine
