// Pictures drawn in code: signed-distance shapes laid one over another on a float RGBA raster,
// with anti-aliased edges, then turned into an 8-bit Image. Deterministic: the same calls
// give the same pixels.
//
// Coordinates are pixels with y growing downwards; pixel (x, y) is sampled at its centre,
// (x + 0.5, y + 0.5). A distance is negative inside a shape, zero on its edge.
#pragma once
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Image.h"

namespace Corvala::Engine {

namespace Sdf {

inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline Vec2 Abs(Vec2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }
// Turns v by `degrees` (clockwise on screen, since y grows downwards).
Vec2 Rotate(Vec2 v, float degrees);

// 0 at or below e0, 1 at or above e1, a smooth S between. Needs e0 != e1.
float Smoothstep(float e0, float e1, float x);

float Circle(Vec2 p, Vec2 centre, float r);
// A box of half extents `half` with its corners rounded to radius r (r <= the smaller half).
float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float r);
// A stroke of radius r from a to b, with round ends.
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r);
// Zero exactly on the ellipse, but a true distance only across its narrower radius: good
// enough for a one-pixel edge. Tilted by `degrees`.
float Ellipse(Vec2 p, Vec2 centre, Vec2 radii, float degrees = 0);
// Any simple polygon, points in order (either winding). No points: nothing is inside.
float Polygon(Vec2 p, std::span<const Vec2> points);
inline float Polygon(Vec2 p, std::initializer_list<Vec2> points) {
    return Polygon(p, std::span<const Vec2>(points.begin(), points.size()));  // older libc++ spans take no list
}
float Triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c);

// Corner points for Polygon: a regular polygon whose first corner is `startDegrees` round
// from the +x axis, and a star whose first point is straight up.
std::vector<Vec2> RegularPolygon(Vec2 centre, float r, int sides, float startDegrees);
std::vector<Vec2> StarPoints(Vec2 centre, float outer, float inner, int points);

// The outward direction of a shape at p, from its distance field; zero where it is flat.
template <class Shape>
Vec2 Normal(Shape shape, Vec2 p) {
    const float e = 0.5f;
    Vec2 g{shape(p + Vec2{e, 0}) - shape(p - Vec2{e, 0}), shape(p + Vec2{0, e}) - shape(p - Vec2{0, e})};
    const float len = g.Length();
    return len > 0 ? g * (1 / len) : Vec2{};
}

}  // namespace Sdf

// A float RGBA picture, straight (not premultiplied) alpha, starting fully transparent.
//
// Shapes are given in design units, `scale` pixels each: a picture designed on a 64-unit grid
// is drawn at 16 or 512 pixels by giving it 0.25 or 8, its shapes evaluated at every pixel of
// that size (never an image resampled), its edges one pixel wide at any size.
class Raster {
public:
    Raster(int width, int height, float scale = 1);  // pixels; negative sizes count as 0

    int Width() const { return w_; }
    int Height() const { return h_; }
    float Scale() const { return scale_; }

    // Lays `shape` (a distance function of the point) over the raster, each pixel in the colour
    // `paint(p, distance)`, both in design units. The edge is smoothed over `soft` units: 1
    // (or less) gives a crisp anti-aliased edge of one pixel at any scale, more a blurred one,
    // never narrower than a pixel. A pixel whose centre is on the edge gets half cover.
    //
    // Shapes must be true distances or underestimate them (change by at most one unit per
    // unit along a row), as every shape here does: a row is then walked in strides over the
    // uncovered span, as far as the distance says nothing can be covered.
    template <class Shape, class Paint>
    void Draw(Shape shape, Paint paint, float soft = 1) {
        const float edge = soft > 1 ? std::max(1.f, soft * scale_) : soft;  // in pixels
        const float inv = 1 / scale_;
        // In pixels, less than the exact bound, for the rounding in the distance functions.
        const float reach = 0.5f * edge + 1e-3f;
        for (int y = 0; y < h_; ++y) {
            Color* row = px_.data() + size_t(y) * size_t(w_);
            for (int x = 0; x < w_;) {
                const Vec2 p{(x + 0.5f) * inv, (y + 0.5f) * inv};
                const float d = shape(p);
                if (const float px = d * scale_; px >= reach) {
                    // Nothing within px - edge / 2 pixels of here is covered.
                    x += 1 + int(std::min(px - reach, float(w_)));
                    continue;
                }
                const float cover = std::clamp(0.5f - d * scale_ / edge, 0.f, 1.f);
                if (cover > 0) Over(row[x], paint(p, d), cover);
                ++x;
            }
        }
    }
    // Draw in one colour. The distance also tells how far inside the shape is covered whole,
    // so the inner span of a row is filled without asking the shape again.
    template <class Shape>
    void Fill(Shape shape, Color c, float soft = 1) {
        const float edge = soft > 1 ? std::max(1.f, soft * scale_) : soft;
        const float inv = 1 / scale_;
        const float reach = 0.5f * edge + 1e-3f;
        for (int y = 0; y < h_; ++y) {
            Color* row = px_.data() + size_t(y) * size_t(w_);
            for (int x = 0; x < w_;) {
                const float d = shape(Vec2{(x + 0.5f) * inv, (y + 0.5f) * inv});
                const float px = d * scale_;
                if (px >= reach) {
                    x += 1 + int(std::min(px - reach, float(w_)));
                } else if (px <= -reach) {
                    // Every pixel within -px - edge / 2 of here is covered whole.
                    const int end = std::min(w_, x + 1 + int(std::min(-px - reach, float(w_))));
                    for (; x < end; ++x) Over(row[x], c, 1);
                } else {
                    const float cover = std::clamp(0.5f - d * scale_ / edge, 0.f, 1.f);
                    if (cover > 0) Over(row[x], c, cover);
                    ++x;
                }
            }
        }
    }

    // Lays a finished picture over the raster with its top left corner at pixel (x, y), each
    // of its colours multiplied by `tint`; what falls outside is cut off.
    void Place(const Image& img, int x, int y, Color tint = Color::White());

    // Channels clamped to [0, 1] and rounded to 8 bits.
    Image ToImage() const;

private:
    // Inline: it runs once a covered pixel.
    static void Over(Color& dst, Color src, float cover) {
        const float a = src.a * cover;
        if (a == 1) {  // what the blend below gives for an opaque cover, without its divisions
            dst = {src.r, src.g, src.b, 1};
            return;
        }
        const float out = a + dst.a * (1 - a);
        if (out <= 0) return;
        const float keep = dst.a * (1 - a);
        dst = {(src.r * a + dst.r * keep) / out, (src.g * a + dst.g * keep) / out, (src.b * a + dst.b * keep) / out,
               out};
    }

    int w_, h_;
    float scale_;
    std::vector<Color> px_;
};

}  // namespace Corvala::Engine
