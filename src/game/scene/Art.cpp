#include "game/scene/Art.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/core/Math.h"

namespace Corvala::Skerrit {

using Engine::Color;
using Engine::Image;
using Engine::Vec2;

namespace {

// ---- Signed distances, in pixels, negative inside. Image coordinates: y grows downwards. ---

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 Abs(Vec2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }
Vec2 Rotate(Vec2 v, float degrees) {
    const float c = std::cos(degrees * Engine::Scalar::Deg2Rad), s = std::sin(degrees * Engine::Scalar::Deg2Rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

float Circle(Vec2 p, Vec2 centre, float r) { return Vec2::Distance(p, centre) - r; }

float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float r) {
    const Vec2 q = Abs(p - centre) - half + Vec2{r, r};
    const Vec2 outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    return outside.Length() + std::min(std::max(q.x, q.y), 0.f) - r;
}

// A rounded stroke from a to b.
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return (pa - ba * h).Length() - r;
}

// Approximate (exact on the axes), good enough for a one-pixel edge. Tilted by `degrees`.
float Ellipse(Vec2 p, Vec2 centre, Vec2 radii, float degrees = 0) {
    const Vec2 q = Rotate(p - centre, -degrees);
    const float k = Vec2{q.x / radii.x, q.y / radii.y}.Length();
    return (k - 1) * std::min(radii.x, radii.y);
}

// Any simple polygon, points in order.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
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

std::vector<Vec2> Star(Vec2 centre, float outer, float inner, int points) {
    std::vector<Vec2> v;
    for (int i = 0; i < 2 * points; ++i)
        v.push_back(centre + Rotate({0, -(i % 2 ? inner : outer)}, 180.f * i / points));
    return v;
}

float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// ---- Painting ----------------------------------------------------------------------------

// A float RGBA picture that shapes are laid on one over the other (straight alpha).
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), Color::Clear()) {}

    // Lays `shape` on the canvas, each pixel in the colour `paint(p, distance)`. The edge is
    // smoothed over `soft` pixels (1: a crisp anti-aliased edge).
    template <class Shape, class Paint>
    void Draw(Shape shape, Paint paint, float soft = 1) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Vec2 p{x + 0.5f, y + 0.5f};
                const float d = shape(p);
                const float cover = std::clamp(0.5f - d / soft, 0.f, 1.f);
                if (cover > 0) Over(px_[size_t(y) * size_t(w_) + size_t(x)], paint(p, d), cover);
            }
    }
    template <class Shape>
    void Fill(Shape shape, Color c, float soft = 1) {
        Draw(shape, [c](Vec2, float) { return c; }, soft);
    }

    Image ToImage() const {
        Image img(w_, h_);
        for (size_t i = 0; i < px_.size(); ++i) {
            const Color& c = px_[i];
            const float v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k)
                img.rgba[i * 4 + size_t(k)] = uint8_t(std::lround(std::clamp(v[k], 0.f, 1.f) * 255.f));
        }
        return img;
    }

private:
    static void Over(Color& dst, Color src, float cover) {
        const float a = src.a * cover;
        const float out = a + dst.a * (1 - a);
        if (out <= 0) return;
        const float keep = dst.a * (1 - a);
        dst = {(src.r * a + dst.r * keep) / out, (src.g * a + dst.g * keep) / out,
               (src.b * a + dst.b * keep) / out, out};
    }

    int w_, h_;
    std::vector<Color> px_;
};

Color Grey(float v, float a = 1) { return {v, v, v, a}; }

const Color kInk = Color::Hex(0x1E1F26);
const Color kGold = Color::Hex(0xFFC83D);
const Color kGoldDark = Color::Hex(0xE59A1C);

// The outward direction of a shape at p, from its distance field.
template <class Shape>
Vec2 Normal(Shape shape, Vec2 p) {
    const float e = 0.5f;
    Vec2 g{shape(p + Vec2{e, 0}) - shape(p - Vec2{e, 0}), shape(p + Vec2{0, e}) - shape(p - Vec2{0, e})};
    const float len = g.Length();
    return len > 0 ? g * (1 / len) : Vec2{};
}

void Eye(Canvas& c, Vec2 at, float r, Vec2 look = {1.2f, 0.8f}) {
    c.Fill([=](Vec2 p) { return Circle(p, at, r); }, Color::White());
    c.Fill([=](Vec2 p) { return Circle(p, at + look, r * 0.5f); }, kInk);
    c.Fill([=](Vec2 p) { return Circle(p, at + look + Vec2{-r * 0.2f, -r * 0.25f}, r * 0.16f); }, Color::White());
}

void Dot2(Canvas& c, Vec2 at, float r) {
    c.Fill([=](Vec2 p) { return Circle(p, at, r); }, kInk);
}

}  // namespace

Image MakeBlock() {
    Canvas c(64, 64);
    auto shape = [](Vec2 p) { return RoundBox(p, {32, 32}, {31, 31}, 10); };
    const Vec2 light = Vec2{0.45f, 0.9f} * (1 / Vec2{0.45f, 0.9f}.Length());  // shade faces down and right
    c.Draw(shape, [&](Vec2 p, float d) {
        const float rim = 1 - Smoothstep(0, 7, -d);
        const float facing = std::max(0.f, Dot(Normal(shape, p), light));
        return Grey(1 - 0.2f * rim * facing);
    });
    return c.ToImage();
}

Image MakeBlockShadow() {
    Canvas c(64, 64);
    c.Fill([](Vec2 p) { return RoundBox(p, {32, 32}, {25, 25}, 9); }, Color(0, 0, 0, 0.35f), 8);
    return c.ToImage();
}

Image MakePlatform() {
    Canvas c(96, 32);
    auto shape = [](Vec2 p) { return RoundBox(p, {48, 16}, {48, 16}, 4); };
    c.Draw(shape, [](Vec2 p, float) {
        if (p.y < 5) return Grey(1);      // the lit top edge
        if (p.y > 29) return Grey(0.7f);  // a darker foot
        return Grey(0.84f - 0.06f * (p.y - 5) / 24);
    });
    return c.ToImage();
}

Image MakeDiamond() {
    Canvas c(32, 32);
    const Vec2 tl{9, 5}, tr{23, 5}, r{30, 12}, l{2, 12}, bottom{16, 29};
    c.Fill([&](Vec2 p) { return Polygon(p, {tl, tr, r, bottom, l}); }, Color::Hex(0x2BC4E0));
    const std::vector<Vec2> table = {{12, 5}, {20, 5}, {19, 12}, {13, 12}};
    c.Fill([&](Vec2 p) { return Polygon(p, {l, Vec2{16, 12}, bottom}); }, Color::Hex(0x39D5EE));  // left pavilion
    c.Fill([&](Vec2 p) { return Polygon(p, {Vec2{16, 12}, r, bottom}); }, Color::Hex(0x168FC4));  // right pavilion
    c.Fill([&](Vec2 p) { return Polygon(p, {tl, tr, r, l}); }, Color::Hex(0x7FE8F8));             // crown
    c.Fill([&](Vec2 p) { return Polygon(p, table); }, Color::Hex(0xC6F7FF));                      // table
    c.Fill([](Vec2 p) { return Capsule(p, {7, 10}, {10, 7}, 0.9f); }, Color(1, 1, 1, 0.9f));      // glint
    return c.ToImage();
}

Image MakeSpike() {
    Canvas c(32, 48);
    const Vec2 top{16, 1}, left{1, 47}, right{31, 47};
    c.Fill([&](Vec2 p) { return Triangle(p, top, right, left); }, Grey(1));
    c.Fill([&](Vec2 p) { return Triangle(p, top, right, Vec2{16, 47}); }, Grey(0.8f));
    return c.ToImage();
}

Image MakeMarker(bool best) {
    Canvas c(48, 48);
    if (best) {
        const auto star = Star({24, 25}, 22, 9.5f, 5);
        c.Fill([&](Vec2 p) { return Polygon(p, star) - 1.0f; }, kGoldDark);  // a rim, 1 px wide
        c.Draw([&](Vec2 p) { return Polygon(p, star); },
               [](Vec2 p, float) { return p.x + p.y < 46 ? kGold : Color::Hex(0xFFB52E); });
        c.Fill([](Vec2 p) { return Circle(p, {20, 20}, 2.2f); }, Color(1, 1, 1, 0.8f));
    } else {
        c.Fill([](Vec2 p) { return Capsule(p, {13, 6}, {13, 44}, 2); }, Grey(0.85f));
        c.Fill([](Vec2 p) { return Polygon(p, {Vec2{15, 6}, Vec2{42, 14}, Vec2{15, 23}}); }, Grey(1));
        c.Fill([](Vec2 p) { return Ellipse(p, {13, 44}, {7, 2.5f}); }, Grey(0.85f));
    }
    return c.ToImage();
}

const char* MaskName(int index) {
    static const char* const names[kMaskCount] = {"eyes", "shades", "moustache", "crown",
                                                  "cat",  "ninja",  "pirate",    "robot"};
    return names[((index % kMaskCount) + kMaskCount) % kMaskCount];
}

Image MakeMask(int index) {
    Canvas c(64, 64);
    switch (((index % kMaskCount) + kMaskCount) % kMaskCount) {
        case 0:  // big cartoon eyes
            Eye(c, {21, 28}, 8);
            Eye(c, {43, 28}, 8);
            c.Fill([](Vec2 p) { return Ellipse(p, {32, 45}, {5, 2.6f}); }, kInk);
            break;
        case 1: {  // sunglasses
            for (float x : {20.f, 44.f}) {
                c.Fill([=](Vec2 p) { return RoundBox(p, {x, 27}, {10, 6.5f}, 4); }, kInk);
                c.Fill([=](Vec2 p) { return Capsule(p, {x - 5, 24}, {x - 1, 24}, 1); }, Color(1, 1, 1, 0.7f));
            }
            c.Fill([](Vec2 p) { return Capsule(p, {29, 24}, {35, 24}, 1.6f); }, kInk);
            c.Fill([](Vec2 p) { return Capsule(p, {2, 24}, {10, 24}, 1.5f); }, kInk);
            c.Fill([](Vec2 p) { return Capsule(p, {54, 24}, {62, 24}, 1.5f); }, kInk);
            c.Fill([](Vec2 p) { return Capsule(p, {27, 45}, {37, 45}, 1.5f); }, kInk);
            break;
        }
        case 2: {  // moustache
            Dot2(c, {22, 24}, 3.5f);
            Dot2(c, {42, 24}, 3.5f);
            const Color brown = Color::Hex(0x4A2C17);
            c.Fill(
                [](Vec2 p) {
                    const float lobes = std::min(Ellipse(p, {25, 42}, {8.5f, 4.5f}, -12),  //
                                                 Ellipse(p, {39, 42}, {8.5f, 4.5f}, 12));
                    return std::min(lobes, std::min(Circle(p, {15, 38}, 3), Circle(p, {49, 38}, 3)));
                },
                brown);
            break;
        }
        case 3: {  // crown
            const std::vector<Vec2> crown = {{12, 21}, {11, 5}, {22, 13}, {32, 2}, {42, 13}, {53, 5}, {52, 21}};
            c.Fill([&](Vec2 p) { return Polygon(p, crown); }, kGold);
            c.Fill([](Vec2 p) { return RoundBox(p, {32, 19}, {20, 2.5f}, 1); }, kGoldDark);
            c.Fill([](Vec2 p) { return Circle(p, {32, 13}, 3); }, Color::Hex(0xE8384F));
            c.Fill([](Vec2 p) { return std::min(Circle(p, {11, 5}, 2.2f), Circle(p, {53, 5}, 2.2f)); }, kGoldDark);
            Dot2(c, {22, 35}, 3.5f);
            Dot2(c, {42, 35}, 3.5f);
            c.Fill([](Vec2 p) { return Capsule(p, {28, 47}, {36, 47}, 1.4f); }, kInk);
            break;
        }
        case 4: {  // cat
            const Color pink = Color::Hex(0xFF9EB5);
            for (int side : {-1, 1}) {
                auto X = [side](float x) { return 32 + side * (32 - x); };
                c.Fill([=](Vec2 p) { return Triangle(p, {X(4), 18}, {X(8), 1}, {X(22), 9}) + 0.5f; }, kInk);
                c.Fill([=](Vec2 p) { return Triangle(p, {X(8), 14}, {X(10), 6}, {X(17), 10}); }, pink);
                c.Fill([=](Vec2 p) { return Ellipse(p, {X(21), 29}, {5.5f, 6}); }, Color::Hex(0x8BD450));
                c.Fill([=](Vec2 p) { return Ellipse(p, {X(21), 29}, {1.6f, 5}); }, kInk);
                for (int k = 0; k < 3; ++k) {
                    const float y = 40 + 3.5f * k;
                    c.Fill([=](Vec2 p) { return Capsule(p, {X(20), y - 1 + k}, {X(4), y - 4 + 3 * k}, 0.7f); }, kInk);
                }
            }
            c.Fill([](Vec2 p) { return Triangle(p, {28, 37}, {36, 37}, {32, 41}) - 0.5f; }, pink);
            c.Fill([](Vec2 p) {
                       const float l = std::fabs(Circle(p, {29, 42}, 3)) - 0.7f;
                       const float r = std::fabs(Circle(p, {35, 42}, 3)) - 0.7f;
                       return std::max(std::min(l, r), 42 - p.y);  // two lower arcs: a "w"
                   },
                   kInk);
            break;
        }
        case 5: {  // ninja band with a knot
            const Color band = Color::Hex(0x2B2D42);
            c.Fill([](Vec2 p) { return Capsule(p, {55, 30}, {62, 41}, 1.8f); }, band);
            c.Fill([](Vec2 p) { return Capsule(p, {55, 30}, {57, 44}, 1.6f); }, band);
            c.Fill([](Vec2 p) { return RoundBox(p, {29, 28}, {29, 8}, 3); }, band);
            c.Fill([](Vec2 p) { return Circle(p, {55, 28}, 5); }, Color::Hex(0x3B3E57));
            for (float x : {20.f, 40.f}) {
                c.Fill([=](Vec2 p) { return Ellipse(p, {x, 28}, {6.5f, 3.2f}, x < 32 ? 8.f : -8.f); }, Color::White());
                Dot2(c, {x + 1, 28.5f}, 2.2f);
            }
            break;
        }
        case 6: {  // pirate eye patch
            c.Fill([](Vec2 p) { return Capsule(p, {1, 14}, {63, 36}, 1.5f); }, kInk);
            c.Fill([](Vec2 p) { return Ellipse(p, {21, 27}, {9, 8}); }, kInk);
            Eye(c, {43, 28}, 7);
            c.Fill([](Vec2 p) { return std::max(std::fabs(Circle(p, {32, 36}, 10)) - 1.5f, 42 - p.y); }, kInk);
            break;
        }
        default: {  // robot visor
            c.Fill([](Vec2 p) { return RoundBox(p, {32, 27}, {27, 9}, 7); }, Color::Hex(0x3A3F4B));
            c.Draw([](Vec2 p) { return RoundBox(p, {32, 27}, {20, 3}, 3); },
                   [](Vec2 p, float) {
                       const float glow = 0.75f + 0.25f * std::cos((p.x - 32) * 0.12f);
                       return Color(0.35f * glow, 1.0f * glow, 0.95f * glow, 1);
                   });
            c.Fill([](Vec2 p) { return Capsule(p, {32, 18}, {32, 6}, 1.3f); }, Color::Hex(0x3A3F4B));
            c.Fill([](Vec2 p) { return Circle(p, {32, 5}, 3); }, Color::Hex(0xE8384F));
            for (float x : {26.f, 32.f, 38.f})
                c.Fill([=](Vec2 p) { return RoundBox(p, {x, 46}, {2, 3}, 0.8f); }, Color::Hex(0x3A3F4B));
            break;
        }
    }
    return c.ToImage();
}

Image MakeDecor(int kind) {
    Canvas c(128, 128);
    const Vec2 mid{64, 64};
    const float soft = 6;
    auto paint = [&](Vec2 p, float) {
        const float lift = 0.12f * std::clamp(1 - Vec2::Distance(p, {48, 44}) / 70, 0.f, 1.f);  // faint sheen
        return Color(1, 1, 1, 0.5f + lift);
    };
    switch (((kind % kDecorKinds) + kDecorKinds) % kDecorKinds) {
        case 0: c.Draw([&](Vec2 p) { return Circle(p, mid, 56); }, paint, soft); break;
        case 1: {
            const auto hex = RegularPolygon(mid, 58, 6, 30);
            c.Draw([&](Vec2 p) { return Polygon(p, hex) + 4; }, paint, soft);
            break;
        }
        case 2: c.Draw([&](Vec2 p) { return std::fabs(Circle(p, mid, 44)) - 12; }, paint, soft); break;
        default:
            c.Draw([&](Vec2 p) { return RoundBox(Rotate(p - mid, 45) + mid, mid, {38, 38}, 14); }, paint, soft);
            break;
    }
    return c.ToImage();
}

Image MakeSolid() {
    Image img(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), uint8_t(255));
    return img;
}

Image MakeGradientStrip() {
    Image img(4, 256);
    for (int y = 0; y < img.height; ++y) {
        const float t = (y + 0.5f) / img.height;
        const uint8_t a = uint8_t(std::lround(Smoothstep(0, 1, t) * 255));
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    }
    return img;
}

Image MakeHintArrow(bool right) {
    Canvas c(64, 64);
    auto shape = [right](Vec2 p) {
        if (!right) p.x = 64 - p.x;  // mirror
        const float shaft = RoundBox(p, {24, 32}, {16, 7}, 4);
        const float head = Polygon(p, {Vec2{34, 12}, Vec2{58, 32}, Vec2{34, 52}}) - 2;
        return std::min(shaft, head);
    };
    c.Fill(shape, Color::White());
    return c.ToImage();
}

}  // namespace Corvala::Skerrit
