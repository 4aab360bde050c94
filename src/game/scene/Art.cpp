/*
 * Draws the game's pictures in code rather than loading them. Most functions set up a Raster,
 * describe shapes as signed distances (negative inside, positive outside) and paint them from back
 * to front, so the order of the calls decides what covers what. Adding to a distance shrinks the
 * shape, subtracting grows it and rounds its corners; min joins two shapes and max keeps their
 * overlap. Where a size can be chosen, coordinates stay in a fixed design grid that the Raster's
 * scale maps to pixels. In all of them y grows downward.
 */
#include "game/scene/Art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Raster.h"

namespace Corvala::Skerrit {

using Engine::Color;
using Engine::Image;
using Engine::Raster;
using Engine::Vec2;
using namespace Engine::Sdf;

namespace {

Color Grey(float v, float a = 1) { return {v, v, v, a}; }

const Color kInk = Color::Hex(0x1E1F26);
const Color kGold = Color::Hex(0xFFC83D);
const Color kGoldDark = Color::Hex(0xE59A1C);

// White, pupil and glint, in that order. The pupil is shifted by `look`, which does not scale with
// the radius. For an eye at (21, 28) with radius 8, the pupil has radius 4 at (22.2, 28.8) and the
// glint radius 1.28 at (20.6, 26.8).
void Eye(Raster& c, Vec2 at, float r, Vec2 look = {1.2f, 0.8f}) {
    c.Fill([=](Vec2 p) { return Circle(p, at, r); }, Color::White());
    c.Fill([=](Vec2 p) { return Circle(p, at + look, r * 0.5f); }, kInk);
    c.Fill([=](Vec2 p) { return Circle(p, at + look + Vec2{-r * 0.2f, -r * 0.25f}, r * 0.16f); }, Color::White());
}

void Dot2(Raster& c, Vec2 at, float r) {
    c.Fill([=](Vec2 p) { return Circle(p, at, r); }, kInk);
}

}  // namespace

Image MakeBlock(int size) {
    // The scale keeps the design at 64 units whatever the size: at 128 pixels, each unit covers
    // two.
    Raster c(size, size, float(size) / 64);
    // A half size of 31 around the centre 32 leaves one unit free on each side, so the edge is not
    // cut off by the picture's border.
    auto shape = [](Vec2 p) { return RoundBox(p, {32, 32}, {31, 31}, 10); };
    // Brought to length 1, so that its dot product with the normal stays at 1 or below.
    const Vec2 light = Vec2{0.45f, 0.9f} * (1 / Vec2{0.45f, 0.9f}.Length());  // shade faces down and right
    c.Draw(shape, [&](Vec2 p, float d) {
        // The shade is strongest at the edge and gone 7 units inside. On an edge that faces the
        // direction fully the grey is 0.8; at 3.5 units in it is 0.9. Edges turned away are
        // clamped to 0 and stay white.
        const float rim = 1 - Smoothstep(0, 7, -d);
        const float facing = std::max(0.f, Dot(Normal(shape, p), light));
        return Grey(1 - 0.2f * rim * facing);
    });
    return c.ToImage();
}

Image MakeBlockShadow() {
    Raster c(64, 64);
    // The box is smaller than the block's and leaves 7 units around it, room for the soft edge to
    // fade out.
    c.Fill([](Vec2 p) { return RoundBox(p, {32, 32}, {25, 25}, 9); }, Color(0, 0, 0, 0.35f), 8);
    return c.ToImage();
}

Image MakePlatform(int width) {
    // The design is 96 by 32, so the height is a third of the width, rounded: a width of 100 gives
    // 33 rows.
    Raster c(width, int(std::lround(float(width) / 3)), float(width) / 96);
    auto shape = [](Vec2 p) { return RoundBox(p, {48, 16}, {48, 16}, 4); };
    c.Draw(shape, [](Vec2 p, float) {
        if (p.y < 5) return Grey(1);      // the lit top edge
        if (p.y > 29) return Grey(0.7f);  // a darker foot
        // Between the two bands the grey falls evenly from 0.84 at y = 5 to 0.78 at y = 29.
        return Grey(0.84f - 0.06f * (p.y - 5) / 24);
    });
    return c.ToImage();
}

Image MakeDiamond(int size) {
    Raster c(size, size, float(size) / 32);
    const Vec2 tl{9, 5}, tr{23, 5}, r{30, 12}, l{2, 12}, bottom{16, 29};
    // The whole outline is laid down first, so that the thin seams between the facets show blue
    // rather than the background.
    c.Fill([&](Vec2 p) { return Polygon(p, {tl, tr, r, bottom, l}); }, Color::Hex(0x2BC4E0));
    const std::vector<Vec2> table = {{12, 5}, {20, 5}, {19, 12}, {13, 12}};
    c.Fill([&](Vec2 p) { return Polygon(p, {l, Vec2{16, 12}, bottom}); }, Color::Hex(0x39D5EE));  // left pavilion
    c.Fill([&](Vec2 p) { return Polygon(p, {Vec2{16, 12}, r, bottom}); }, Color::Hex(0x168FC4));  // right pavilion
    c.Fill([&](Vec2 p) { return Polygon(p, {tl, tr, r, l}); }, Color::Hex(0x7FE8F8));             // crown
    c.Fill([&](Vec2 p) { return Polygon(p, table); }, Color::Hex(0xC6F7FF));                      // table
    c.Fill([](Vec2 p) { return Capsule(p, {7, 10}, {10, 7}, 0.9f); }, Color(1, 1, 1, 0.9f));      // glint
    return c.ToImage();
}

Image MakeSpike(int teeth) {
    // At least one tooth, so that zero or a negative count does not make an empty picture.
    teeth = std::max(teeth, 1);
    Raster c(32 * teeth, 48);
    for (int i = 0; i < teeth; ++i) {
        // Each tooth has its own 32-unit column. The second one starts at x = 32, with its tip at
        // 48 and its base from 33 to 63, which leaves two units between neighbours.
        const float x = 32.f * float(i);
        const Vec2 top{x + 16, 1}, left{x + 1, 47}, right{x + 31, 47};
        c.Fill([&](Vec2 p) { return Triangle(p, top, right, left); }, Grey(1));
        // The right half is painted over in a darker grey, which gives the tooth a lit and a
        // shaded side.
        c.Fill([&](Vec2 p) { return Triangle(p, top, right, Vec2{x + 16, 47}); }, Grey(0.8f));
    }
    return c.ToImage();
}

Image MakeMarker(bool best, int size) {
    Raster c(size, size, float(size) / 48);
    if (best) {
        const auto star = StarPoints({24, 25}, 22, 9.5f, 5);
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
    // Wraps any index, negative ones too. In C++ -1 % n is -1, so n is added and the remainder
    // taken again, giving n - 1. MakeMask wraps in the same way and lists its cases in the same
    // order, so a name and its picture belong together.
    return names[((index % kMaskCount) + kMaskCount) % kMaskCount];
}

Image MakeMask(int index, int size) {
    Raster c(size, size, float(size) / 64);
    switch (((index % kMaskCount) + kMaskCount) % kMaskCount) {
        case 0:  // big cartoon eyes
            Eye(c, {21, 28}, 8);
            Eye(c, {43, 28}, 8);
            c.Fill([](Vec2 p) { return Ellipse(p, {32, 45}, {5, 2.6f}); }, kInk);
            break;
        case 1: {  // sunglasses
            // The two lenses are centred at 20 and 44, 12 units either side of the middle.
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
                    // The small circles at the outer ends join the two tilted lobes as curled
                    // tips, all in one fill.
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
                // Mirrors x for the right side: X(4) is 4 when side is -1 and 60 when it is 1, so
                // both halves of the face share one set of numbers.
                auto X = [side](float x) { return 32 + side * (32 - x); };
                c.Fill([=](Vec2 p) { return Triangle(p, {X(4), 18}, {X(8), 1}, {X(22), 9}) + 0.5f; }, kInk);
                c.Fill([=](Vec2 p) { return Triangle(p, {X(8), 14}, {X(10), 6}, {X(17), 10}); }, pink);
                c.Fill([=](Vec2 p) { return Ellipse(p, {X(21), 29}, {5.5f, 6}); }, Color::Hex(0x8BD450));
                c.Fill([=](Vec2 p) { return Ellipse(p, {X(21), 29}, {1.6f, 5}); }, kInk);
                for (int k = 0; k < 3; ++k) {
                    const float y = 40 + 3.5f * k;
                    // The whiskers fan out. Going outward, the first rises from y = 39 to 36, the
                    // second from 43.5 to 42.5, and the third drops from 48 to 49.
                    c.Fill([=](Vec2 p) { return Capsule(p, {X(20), y - 1 + k}, {X(4), y - 4 + 3 * k}, 0.7f); }, kInk);
                }
            }
            c.Fill([](Vec2 p) { return Triangle(p, {28, 37}, {36, 37}, {32, 41}) - 0.5f; }, pink);
            c.Fill(
                [](Vec2 p) {
                    const float l = std::fabs(Circle(p, {29, 42}, 3)) - 0.7f;
                    const float r = std::fabs(Circle(p, {35, 42}, 3)) - 0.7f;
                    return std::max(std::min(l, r), 42 - p.y);  // two lower arcs: a "w"
                },
                kInk);
            break;
        }
        case 5: {  // ninja band with a knot
            const Color band = Color::Hex(0x2B2D42);
            // The tails come before the band and the knot, which then cover the point where they
            // start.
            c.Fill([](Vec2 p) { return Capsule(p, {55, 30}, {62, 41}, 1.8f); }, band);
            c.Fill([](Vec2 p) { return Capsule(p, {55, 30}, {57, 44}, 1.6f); }, band);
            c.Fill([](Vec2 p) { return RoundBox(p, {29, 28}, {29, 8}, 3); }, band);
            c.Fill([](Vec2 p) { return Circle(p, {55, 28}, 5); }, Color::Hex(0x3B3E57));
            for (float x : {20.f, 40.f}) {
                // The eyes tilt by 8 degrees in opposite directions, chosen by which side of the
                // middle they lie on.
                c.Fill([=](Vec2 p) { return Ellipse(p, {x, 28}, {6.5f, 3.2f}, x < 32 ? 8.f : -8.f); }, Color::White());
                Dot2(c, {x + 1, 28.5f}, 2.2f);
            }
            break;
        }
        case 6: {  // pirate eye patch
            c.Fill([](Vec2 p) { return Capsule(p, {1, 14}, {63, 36}, 1.5f); }, kInk);
            c.Fill([](Vec2 p) { return Ellipse(p, {21, 27}, {9, 8}); }, kInk);
            Eye(c, {43, 28}, 7);
            // A ring of radius 10 cut off above y = 42, which leaves the lower arc as a smile.
            c.Fill([](Vec2 p) { return std::max(std::fabs(Circle(p, {32, 36}, 10)) - 1.5f, 42 - p.y); }, kInk);
            break;
        }
        default: {  // robot visor
            c.Fill([](Vec2 p) { return RoundBox(p, {32, 27}, {27, 9}, 7); }, Color::Hex(0x3A3F4B));
            c.Draw(
                [](Vec2 p) {
                    return RoundBox(p, {32, 27}, {20, 3}, 3);
                },
                [](Vec2 p, float) {
                    // The glow is full at the middle, x = 32, and falls to about 0.57 at the ends
                    // of the strip, 20 units away.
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
    Raster c(128, 128);
    const Vec2 mid{64, 64};
    const float soft = 6;
    auto paint = [&](Vec2 p, float) {
        // Opacity runs from 0.62 at the sheen's centre to 0.5 at 70 units and beyond; 35 units
        // away it is 0.56.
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
            // The sample point is turned about the centre instead of the box, which shows the box
            // standing on a corner.
            c.Draw([&](Vec2 p) { return RoundBox(Rotate(p - mid, 45) + mid, mid, {38, 38}, 14); }, paint, soft);
            break;
    }
    return c.ToImage();
}

Image MakeGlow() {
    Raster c(64, 64);
    const Vec2 mid{32, 32};
    // Brightest at the centre, falling off smoothly to nothing at the rim.
    c.Draw([&](Vec2 p) { return Circle(p, mid, 32); },
           [&](Vec2 p, float) { return Color(1, 1, 1, 1 - Smoothstep(0, 32, Vec2::Distance(p, mid))); });
    return c.ToImage();
}

Image MakeSolid() {
    Image img(4, 4);
    // Sets the colour and the alpha bytes alike, which makes every pixel opaque white.
    std::fill(img.rgba.begin(), img.rgba.end(), uint8_t(255));
    return img;
}

Image MakeGradientStrip() {
    Image img(4, 256);
    for (int y = 0; y < img.height; ++y) {
        // Sampled at the middle of each row. Row 0 gets alpha 0, row 127 gets 127 and row 255 gets
        // 255, with a gentle start and end.
        const float t = (y + 0.5f) / img.height;
        const uint8_t a = uint8_t(std::lround(Smoothstep(0, 1, t) * 255));
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.At(x, y);
            // The colour is white even where alpha is 0, so a blend between rows changes only the
            // opacity and brings in no dark tint.
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    }
    return img;
}

Image MakeHintArrow(bool right) {
    Raster c(64, 64);
    auto shape = [right](Vec2 p) {
        // Flipping the sample point mirrors the whole arrow: x = 10 is looked up at 54.
        if (!right) p.x = 64 - p.x;  // mirror
        const float shaft = RoundBox(p, {24, 32}, {16, 7}, 4);
        const float head = Polygon(p, {Vec2{34, 12}, Vec2{58, 32}, Vec2{34, 52}}) - 2;
        return std::min(shaft, head);
    };
    c.Fill(shape, Color::White());
    return c.ToImage();
}

Image MakeHeart() {
    Raster c(64, 64);
    // Two lobes and a point, merged with a small rounding.
    auto shape = [](Vec2 p) {
        const float lobes = std::min(Circle(p, {21, 24}, 14), Circle(p, {43, 24}, 14));
        const float point = Polygon(p, {Vec2{8.5f, 29}, Vec2{55.5f, 29}, Vec2{32, 56}});
        return std::min(lobes, point) - 1;
    };
    c.Fill(shape, Color::Hex(0xE5484D));
    // Shades the lower part inside the outline. The border lies at y = 44 in the middle and rises
    // to the sides, reaching 37 at 20 units from the centre.
    c.Fill([&](Vec2 p) { return std::max(shape(p), -(p.y - 44 + 0.35f * std::fabs(p.x - 32))); }, Color::Hex(0xC43A40));
    c.Fill([](Vec2 p) { return Ellipse(p, {19, 20}, {5, 3.5f}, -35); }, Color(1, 1, 1, 0.75f));
    return c.ToImage();
}

Image MakePlayIcon() {
    Raster c(64, 64);
    // The ring's line is 7 wide, from radius 23.5 to 30.5.
    c.Fill([](Vec2 p) { return std::fabs(Circle(p, {32, 32}, 27)) - 3.5f; }, Color::White());
    c.Fill([](Vec2 p) { return Polygon(p, {Vec2{25, 19}, Vec2{46, 32}, Vec2{25, 45}}) - 1.5f; }, Color::White());
    return c.ToImage();
}

// The ends are half circles, as the corner radius equals the half height, so the width should not
// be less than the height.
Image MakeButtonFace(int w, int h) {
    Raster c(w, h);
    const float r = h * 0.5f;
    const Vec2 centre{w * 0.5f, h * 0.5f};
    auto face = [=](Vec2 p) { return RoundBox(p, centre, {w * 0.5f - 1, r - 1}, r - 1); };
    const float lip = h * 0.1f;
    c.Fill(face, Grey(0.72f));
    c.Fill(
        [=](Vec2 p) {
            // The light face keeps the top edge and gives up the lip at the bottom. At a height of
            // 100 the dark pill spans 1 to 99 and the light one 1 to 89, so a strip of 10 shows
            // below.
            return RoundBox(p, centre - Vec2{0, lip * 0.5f}, {w * 0.5f - 1, r - 1 - lip * 0.5f}, r - 1 - lip * 0.5f);
        },
        Grey(1));
    return c.ToImage();
}

Image MakeLock() {
    Raster c(64, 64);
    // The shackle: the top half of a thick ring, its legs running down into the body.
    c.Fill(
        [](Vec2 p) {
            const float ring = std::fabs(Circle(p, {32, 24}, 13)) - 4;
            // The legs stand at 19 and 45, 13 units from the middle like the ring, and have the
            // same thickness, so the two meet without a step at y = 24. Their ends at 34 vanish
            // under the body, which is drawn later.
            const float legs = std::min(Capsule(p, {19, 24}, {19, 34}, 4), Capsule(p, {45, 24}, {45, 34}, 4));
            return p.y <= 24 ? ring : legs;
        },
        Color::Hex(0xC9CED6));
    const auto body = [](Vec2 p) { return RoundBox(p, {32, 44}, {22, 17}, 6); };
    c.Fill([&](Vec2 p) { return body(p) - 1; }, kGoldDark);  // a rim, 1 px wide
    c.Draw(body, [](Vec2 p, float) { return p.y < 38 ? Color::Hex(0xFFD35C) : kGold; });
    c.Fill([](Vec2 p) { return std::min(Circle(p, {32, 41}, 4.5f), Capsule(p, {32, 42}, {32, 51}, 2)); }, kInk);
    return c.ToImage();
}

Image MakeCard(int w, int h) {
    Raster c(w, h);
    const Vec2 centre{w * 0.5f, h * 0.5f};
    const Vec2 half{w * 0.5f - 1, h * 0.5f - 1};
    // The corner radius follows the shorter side: a 100 by 60 card gets 0.18 * 29, about 5.2.
    const float r = std::min(half.x, half.y) * 0.18f;
    c.Fill([=](Vec2 p) { return RoundBox(p, centre, half, r); }, Grey(0.8f));
    // The inner face is inset by 4, which leaves a darker border. Its radius shrinks by the same 4
    // to keep the corners parallel, but not below 1, since on a small card the difference would
    // turn negative.
    c.Fill([=](Vec2 p) { return RoundBox(p, centre, half - Vec2{4, 4}, std::max(r - 4, 1.f)); }, Grey(1));
    return c.ToImage();
}

}  // namespace Corvala::Skerrit
