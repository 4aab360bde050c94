// Shapes on a raster: how much of a pixel an edge covers, how colours lay over one another, and
// the distance functions' signs and values where they are known.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/Raster.h"

using namespace Corvala::Engine;
using namespace Corvala::Engine::Sdf;

namespace {

// Draws shapes given as signed distance functions, negative inside, onto a raster and compares the
// bytes of the resulting image with values worked out by hand. A fill samples the distance at each
// pixel centre, turns it into coverage and lays the colour over what is there; ToImage then gives
// straight-alpha bytes, which this helper unpacks so a whole pixel can be compared at once. The
// distance functions are also checked on their own, without a raster.
std::array<int, 4> Pixel(const Image& img, int x, int y) {
    const uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(Raster, EdgeCoverageFollowsTheDistanceFromPixelCentres) {
    // The box's left edge, x = 4.5, runs through the centres of column 4.
    struct Case {
        float soft;
        int x;
        int alpha;
    };
    // The expected alpha follows 0.5 - distance / soft, held to 0..1. Column 3 has its centre at
    // 3.5, a distance of 1 outside: crisp gives 0, while soft 4 gives 0.25 * 255 = 63.75, so 64.
    // Row 8 is far enough from the top and bottom edges for only the left one to matter.
    const Case cases[] = {
        {1, 3, 0}, {1, 4, 128}, {1, 5, 255},                            // crisp: one pixel of ramp
        {4, 2, 0}, {4, 3, 64},  {4, 4, 128}, {4, 5, 191}, {4, 6, 255},  // soft: four pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "soft " << c.soft << " x " << c.x);
        Raster r(16, 16);
        r.Fill([](Vec2 p) { return RoundBox(p, {8, 8}, {3.5f, 6}, 0); }, Color::White(), c.soft);
        // Straight alpha: a partly covered pixel keeps the full colour; an uncovered one stays clear.
        const int v = c.alpha > 0 ? 255 : 0;
        EXPECT_EQ(Pixel(r.ToImage(), c.x, 8), (std::array<int, 4>{v, v, v, c.alpha}));
    }
}

TEST(Raster, AScaledRasterDrawsItsDesignAtThatSizeWithOnePixelEdges) {
    // A 4-unit design drawn at 4 pixels a unit is the 16-pixel drawing of the same shape
    // four times larger: the same pixels, edges one pixel wide, not four. Softness scales.
    struct Case {
        float soft;
        float scale;
    };
    for (const Case& c : {Case{1, 4}, Case{1, 0.5f}, Case{2, 4}}) {
        SCOPED_TRACE(testing::Message() << "soft " << c.soft << " scale " << c.scale);
        // The design is 4 units wide, so this is 4 * scale: 16 pixels at scale 4 and 2 at scale
        // 0.5.
        const int px = int(16 * c.scale / 4);
        Raster scaled(px, px, c.scale);
        scaled.Fill([](Vec2 p) { return Circle(p, {2, 2}, 1.3f); }, Color::White(), c.soft);
        Raster plain(px, px);
        const float k = c.scale;
        // The plain raster works in pixels, so centre and radius are multiplied by hand. A
        // softness of 2 units becomes 8 pixels at scale 4, but a softness of 1 stays one pixel at
        // either scale.
        plain.Fill(
            [k](Vec2 p) {
                return Circle(p, {2 * k, 2 * k}, 1.3f * k);
            },
            Color::White(), c.soft > 1 ? c.soft * k : 1);
        const Image a = scaled.ToImage(), b = plain.ToImage();
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) EXPECT_NEAR(Pixel(a, x, y)[3], Pixel(b, x, y)[3], 1) << x << "," << y;
    }
    // Place lays a finished picture over, tinted and cut at the raster's edge.
    Raster r(4, 4);
    Image dot(2, 2);
    for (size_t i = 0; i < dot.rgba.size(); ++i) dot.rgba[i] = 255;
    // The picture covers columns 3 and 4 and rows -1 and 0, so only pixel (3, 0) falls on the
    // raster. Its neighbours must stay clear.
    r.Place(dot, 3, -1, Color(1, 0, 0, 0.5f));
    const Image out = r.ToImage();
    EXPECT_EQ(Pixel(out, 3, 0), (std::array<int, 4>{255, 0, 0, 128}));
    EXPECT_EQ(Pixel(out, 2, 0)[3], 0);
    EXPECT_EQ(Pixel(out, 3, 1)[3], 0);
}

TEST(Raster, LaysColoursOverWithStraightAlpha) {
    struct Case {
        const char* what;
        std::vector<Color> layers;
        std::array<int, 4> expect;
    };
    // Layers are listed bottom first. For half over half, alpha is 0.5 + 0.5 * 0.5 = 0.75, or 191.
    // Red keeps 0.25 of that 0.75, a third, giving 85, and blue has 0.5 of it, two thirds, giving
    // 170.
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"half red on clear keeps its colour", {Color(1, 0, 0, 0.5f)}, {255, 0, 0, 128}},
        {"half red over blue", {Color::Hex(0x0000FF), Color(1, 0, 0, 0.5f)}, {128, 0, 128, 255}},
        {"opaque hides what is under", {Color(1, 0, 0, 0.5f), Color::Hex(0x00FF00)}, {0, 255, 0, 255}},
        {"half over half", {Color(1, 0, 0, 0.5f), Color(0, 0, 1, 0.5f)}, {85, 0, 170, 191}},
        {"out-of-range paint is clamped", {Color(2, -1, 0.5f, 1)}, {255, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raster r(2, 2);
        // A distance of -10 everywhere covers each pixel fully, so only the blending decides the
        // result.
        for (Color layer : c.layers) r.Fill([](Vec2) { return -10.f; }, layer);
        EXPECT_EQ(Pixel(r.ToImage(), 1, 1), c.expect);
    }
}

TEST(Raster, ChannelsRoundToTheNearestByteWithHalvesUp) {
    // Halfway values and their neighbours, and what lies outside [0, 1].
    std::vector<float> values = {0.f, 1.f, -0.25f, 3.f, std::numeric_limits<float>::quiet_NaN()};
    // Each k gives the value halfway between bytes k and k + 1, its nearest float on either side,
    // and k itself. For 127 the halfway value is 0.5, which must become 128, while the float just
    // below it must become 127.
    for (int k : {0, 1, 63, 127, 200, 254}) {
        const float half = (k + 0.5f) / 255.f;
        values.insert(values.end(), {half, std::nextafter(half, 0.f), std::nextafter(half, 1.f), k / 255.f});
    }
    Raster r(int(values.size()), 1);
    r.Draw([](Vec2) { return -1.f; },
           [&](Vec2 p, float) {
               // The point is a pixel centre, i + 0.5, so cutting off the fraction gives back the
               // index of the value drawn in that column.
               const float v = values[size_t(p.x)];
               return Color{v, v, v, 1};
           });
    const Image img = r.ToImage();
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const float v = values[i];
        // NaN is picked out first because clamp would pass it through and lround has no defined
        // result for it; the raster is expected to write 0.
        const int expected = std::isnan(v) ? 0 : int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
        EXPECT_EQ(Pixel(img, int(i), 0)[0], expected);
    }
}

TEST(Raster, EmptyInputsDrawNothing) {
    // A negative width counts as 0 while the height is kept, and filling such a raster must touch
    // no pixels.
    Raster neg(-4, 3);
    neg.Fill([](Vec2) { return -10.f; }, Color::White());
    const Image img = neg.ToImage();
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 3);
    EXPECT_TRUE(img.rgba.empty());

    Raster r(4, 4);
    // A polygon without points has no inside, so the result must equal an image nobody has drawn
    // on.
    r.Fill([](Vec2 p) { return Polygon(p, std::span<const Vec2>{}); }, Color::White());
    EXPECT_EQ(r.ToImage().rgba, Image(4, 4).rgba);
}

TEST(Sdf, DistancesAreSignedAndTrueWhereTheyShouldBe) {
    // An L: its notch, around (7, 7), is outside.
    const std::vector<Vec2> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    // The same outline in the opposite order: the sign must not depend on winding.
    const std::vector<Vec2> ellBack(ell.rbegin(), ell.rend());
    struct Case {
        const char* what;
        float got, expect;
    };
    // Inside, the value is minus the distance to the nearest edge; in the notch, (7, 7) is 3 from
    // both inner edges. The rounded box shrinks to a core with its corner at (2, 2), which is 8
    // away both ways from (10, 10), less the radius 2. The star's tip has a negative y because y
    // grows downwards.
    const Case cases[] = {
        {"circle outside", Circle({3, 4}, {0, 0}, 2), 3},
        {"circle centre", Circle({1, 1}, {1, 1}, 2), -2},
        {"box inside, nearest side", RoundBox({1, 0}, {0, 0}, {4, 3}, 1), -3},
        {"box past a rounded corner", RoundBox({10, 10}, {0, 0}, {4, 4}, 2), std::hypot(8.f, 8.f) - 2},
        {"capsule past its end", Capsule({7, 0}, {0, 0}, {4, 0}, 1), 2},
        {"capsule beside its middle", Capsule({2, -3}, {0, 0}, {4, 0}, 1), 2},
        {"ellipse on its long radius", Ellipse({4, 0}, {0, 0}, {4, 2}), 0},
        {"ellipse across its short radius", Ellipse({0, 3}, {0, 0}, {4, 2}), 1},
        {"ellipse tilted a quarter turn", Ellipse({0, 4}, {0, 0}, {4, 2}, 90), 0},
        {"polygon inside", Polygon({2, 2}, ell), -2},
        {"polygon in the notch", Polygon({7, 7}, ell), 3},
        {"polygon far side", Polygon({-3, 5}, ell), 3},
        {"polygon reversed, inside", Polygon({2, 2}, ellBack), -2},
        {"polygon reversed, in the notch", Polygon({7, 7}, ellBack), 3},
        {"triangle inside", Triangle({2, 1}, {0, 0}, {6, 0}, {0, 6}), -1},
        {"triangle other winding", Triangle({2, 1}, {0, 6}, {6, 0}, {0, 0}), -1},
        {"regular polygon corner", Polygon({10, 0}, RegularPolygon({0, 0}, 10, 4, 0)), 0},
        {"star tip is straight up", Polygon({0, -10}, StarPoints({0, 0}, 10, 4, 5)), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expect, 1e-4f) << c.what;

    // The normal points away from the shape with length 1: straight above or below the centre it
    // has no x part, whatever the distance, here 3.
    const Vec2 n = Normal([](Vec2 p) { return Circle(p, {0, 0}, 5); }, {0, 8});
    EXPECT_NEAR(n.x, 0, 1e-5f);
    EXPECT_NEAR(n.y, 1, 1e-5f);
}
