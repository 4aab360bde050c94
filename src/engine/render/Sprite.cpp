/*
 * Holds pictures that are either given at once or drawn on first request, and places them in the
 * world as four corners. A sprite's pixels can be released and drawn again, while its id and its
 * one-colour answer outlive them. Corner placement needs only the sprite's size, scale and pivot,
 * so bounds and visibility tests draw no picture.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderList.h"

namespace Corvala::Engine {

namespace {
std::atomic<uint64_t> g_lastId{0};  // scenes may be built on another thread
}

Sprite::Sprite() : id_(++g_lastId) {}

std::shared_ptr<Sprite> Sprite::Make(std::string name, Image img, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    // The size is read before the image is moved from on the lines below.
    s->width = img.width;
    s->height = img.height;
    s->image_ = std::make_shared<Image>(std::move(img));
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

std::shared_ptr<Sprite> Sprite::MakeLater(std::string name, int width, int height, std::function<Image()> draw,
                                          float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->width = width;
    s->height = height;
    s->draw_ = std::move(draw);
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

namespace {
long long g_picturesDrawn = 0;
}

long long Sprite::PicturesDrawn() { return g_picturesDrawn; }

// The pointer carries no ownership: it stops being valid once LetPixelsGo drops the image.
const Image* Sprite::pixels() const {
    if (!image_ && draw_) {
        image_ = std::make_shared<Image>(draw_());  // draw_ is kept: the pixels may be let go
        ++g_picturesDrawn;
    }
    return image_.get();
}

bool Sprite::OneColor(Color& out) const {
    if (oneColor_ < 0) {
        // An 8x8 picture qualifies and a 65x1 one does not; the product is taken in 64 bits so
        // huge sizes cannot overflow.
        const Image* img =
            width > 0 && height > 0 && int64_t(width) * height <= 64 && hasPicture() ? pixels() : nullptr;
        oneColor_ = img && SolidColor(*img, color_) ? 1 : 0;
    }
    out = color_;
    return oneColor_ == 1;
}

bool Sprite::LetPixelsGo() const {
    if (!draw_ || !image_) return false;
    Color unused;
    // Must come before the reset, or a later OneColor call could have to draw the picture again.
    OneColor(unused);  // known from now on without the pixels
    image_.reset();
    return true;
}

WorldPlacement WorldPlacement::Of(const Transform& t) { return {t.position(), t.rotation(), t.worldScale()}; }

WorldPlacement WorldPlacement::Child(const Transform& c) const {
    return {Apply(c.localPosition()), rotation * c.localRotation(), Vec3::Scale(scale, c.localScale())};
}

void SpriteDrawer::WorldCorners(Vec3 out[4]) const { WorldCorners(WorldPlacement::Of(*transform()), out); }

void SpriteDrawer::WorldCorners(const WorldPlacement& w, Vec3 out[4]) const {
    Vec2 size = sprite ? sprite->worldSize() : Vec2{};
    Vec2 pv = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    float x0 = -pv.x * size.x, x1 = (1 - pv.x) * size.x;
    float y0 = -pv.y * size.y, y1 = (1 - pv.y) * size.y;
    out[0] = w.Apply({x0, y0, 0});
    out[1] = w.Apply({x1, y0, 0});
    out[2] = w.Apply({x1, y1, 0});
    out[3] = w.Apply({x0, y1, 0});
}

Rect2 SpriteDrawer::bounds() const {
    Vec3 c[4];
    WorldCorners(c);
    // Starts inside out, so the first corner sets both ends.
    Rect2 r{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
            {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    // All four corners count, since rotation can make any of them the extreme.
    for (auto& p : c) {
        r.min.x = std::min(r.min.x, p.x);
        r.min.y = std::min(r.min.y, p.y);
        r.max.x = std::max(r.max.x, p.x);
        r.max.y = std::max(r.max.y, p.y);
    }
    return r;
}

bool SpriteDrawer::IsVisibleFrom(const Camera& cam) const { return cam.IsVisible(bounds(), transform()->position().z); }

void SpriteDrawer::OnEnabled() { object()->scene()->Register<SpriteDrawer>(this); }
void SpriteDrawer::OnDisabled() { object()->scene()->Unregister<SpriteDrawer>(this); }

}  // namespace Corvala::Engine
