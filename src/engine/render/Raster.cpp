#include "engine/render/Raster.h"

#include <limits>

namespace Corvala::Engine {

namespace Sdf {

Vec2 Rotate(Vec2 v, float degrees) {
    const float c = std::cos(degrees * Scalar::Deg2Rad), s = std::sin(degrees * Scalar::Deg2Rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

float Circle(Vec2 p, Vec2 centre, float r) { return Vec2::Distance(p, centre) - r; }

float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float r) {
    const Vec2 q = Abs(p - centre) - half + Vec2{r, r};
    const Vec2 outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    return outside.Length() + std::min(std::max(q.x, q.y), 0.f) - r;
}

float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return (pa - ba * h).Length() - r;
}

float Ellipse(Vec2 p, Vec2 centre, Vec2 radii, float degrees) {
    const Vec2 q = Rotate(p - centre, -degrees);
    const float k = Vec2{q.x / radii.x, q.y / radii.y}.Length();
    return (k - 1) * std::min(radii.x, radii.y);
}

// The distance to the nearest edge, its sign flipped once for every edge a ray from p crosses.
float Polygon(Vec2 p, std::span<const Vec2> v) {
    if (v.empty()) return std::numeric_limits<float>::infinity();
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

float Triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) { return Polygon(p, {a, b, c}); }

std::vector<Vec2> RegularPolygon(Vec2 centre, float r, int sides, float startDegrees) {
    std::vector<Vec2> v;
    for (int i = 0; i < sides; ++i) v.push_back(centre + Rotate({r, 0}, startDegrees + 360.f * i / sides));
    return v;
}

std::vector<Vec2> StarPoints(Vec2 centre, float outer, float inner, int points) {
    std::vector<Vec2> v;
    for (int i = 0; i < 2 * points; ++i)
        v.push_back(centre + Rotate({0, -(i % 2 ? inner : outer)}, 180.f * i / points));
    return v;
}

}  // namespace Sdf

Raster::Raster(int width, int height, float scale)
    : w_(std::max(width, 0)),
      h_(std::max(height, 0)),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1),
      px_(size_t(w_) * size_t(h_), Color::Clear()) {}

void Raster::Place(const Image& img, int x, int y, Color tint) {
    for (int j = std::max(0, -y); j < img.height && y + j < h_; ++j)
        for (int i = std::max(0, -x); i < img.width && x + i < w_; ++i) {
            const uint8_t* s = img.At(i, j);
            const Color c{s[0] / 255.f * tint.r, s[1] / 255.f * tint.g, s[2] / 255.f * tint.b, s[3] / 255.f * tint.a};
            Over(px_[size_t(y + j) * size_t(w_) + size_t(x + i)], c, 1);
        }
}

namespace {

// lround(clamp(v, 0, 1) * 255) without the library call, which was most of the cost of
// turning pictures made at start-up into images: the fraction of a float is exact, so this
// rounds half away from zero just as lround does (checked over every float in [0, 1]).
// Not a number gives 0, as before.
uint8_t ToByte(float v) {
    const float x = (v > 0 ? std::min(v, 1.f) : 0.f) * 255.f;
    const int i = int(x);
    return uint8_t(i + int(x - float(i) >= 0.5f));
}

}  // namespace

Image Raster::ToImage() const {
    Image img(w_, h_);
    uint8_t* out = img.rgba.data();
    for (const Color& c : px_) {
        out[0] = ToByte(c.r);
        out[1] = ToByte(c.g);
        out[2] = ToByte(c.b);
        out[3] = ToByte(c.a);
        out += 4;
    }
    return img;
}

}  // namespace Corvala::Engine
