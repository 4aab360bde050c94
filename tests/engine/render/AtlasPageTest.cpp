// Small pictures on a shared page: where they go, what uv draws them, and the border that
// keeps a linear filter on each picture's own texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/AtlasPage.h"

using namespace Corvala::Engine;

// Packs pictures of chosen sizes onto one 64-texel page and checks that each lies inside it with
// its border, apart from those before it, and that uv maps to the right texels. The sizes are
// picked to fill a shelf exactly, open new ones and be refused. A second test checks the pixels of
// the border itself.
TEST(AtlasPage, PlacesPicturesApartWithBordersAndMapsTheirUv) {
    AtlasPage page(64);
    constexpr int b = AtlasPage::kBorder;
    struct Size {
        int w, h;
        bool fits;
    };
    // A side of 62 fits and 63 does not, which holds only for a border of 1. The final 62x62 is
    // refused because the page is already in use, not for its size.
    const Size sizes[] = {{30, 10, true}, {30, 20, true}, {40, 5, true}, {62, 20, true},
                          {63, 1, false}, {10, 10, true}, {1, 1, true},  {62, 62, false}};
    std::vector<AtlasPage::Place> placed;
    for (const Size& s : sizes) {
        AtlasPage::Place p;
        ASSERT_EQ(page.Add(s.w, s.h, p), s.fits) << s.w << "x" << s.h;
        // A refused picture leaves no place to check, and skipping it keeps the indexes into
        // placed, used below, on pictures that fit.
        if (!s.fits) continue;
        EXPECT_EQ(p.w, s.w);
        EXPECT_EQ(p.h, s.h);
        EXPECT_GE(p.x - b, 0);
        EXPECT_GE(p.y - b, 0);
        EXPECT_LE(p.x + p.w + b, 64);
        EXPECT_LE(p.y + p.h + b, 64);
        for (const AtlasPage::Place& q : placed) {  // bordered boxes never overlap
            // Touching counts as apart: the first two boxes share an edge, as the second starts 30
            // + 2 * b further right.
            const bool apart = p.x + p.w + b <= q.x - b || q.x + q.w + b <= p.x - b || p.y + p.h + b <= q.y - b ||
                               q.y + q.h + b <= p.y - b;
            EXPECT_TRUE(apart) << s.w << "x" << s.h << " meets the one at " << q.x << "," << q.y;
        }
        placed.push_back(p);
    }
    EXPECT_EQ(page.count(), int(placed.size()));
    EXPECT_EQ(placed[1].x, placed[0].x + 30 + 2 * b) << "side by side on a shelf";
    EXPECT_GT(placed[2].y, placed[1].y + 20) << "the next shelf starts under the tallest";

    // The corners and middle of a picture's uv land on its own texel edges on the page.
    const AtlasPage::Place& p = placed[1];
    const struct {
        Vec2 uv, texel;
    } points[] = {{{0, 0}, {0, 0}}, {{1, 1}, {30, 20}}, {{0.5f, 0.25f}, {15, 5}}, {{1, 0}, {30, 0}}};
    for (const auto& pt : points) {
        const Vec2 on = page.Uv(p, pt.uv);
        EXPECT_FLOAT_EQ(on.x * 64, float(p.x) + pt.texel.x);
        EXPECT_FLOAT_EQ(on.y * 64, float(p.y) + pt.texel.y);
    }

    // With its border a 62x62 picture takes the whole page, so it fits only if Clear has given
    // back every shelf.
    page.Clear();
    AtlasPage::Place again;
    ASSERT_TRUE(page.Add(62, 62, again));
    EXPECT_EQ(again.x, b);
    EXPECT_EQ(again.y, b);
}

TEST(AtlasPage, TheBorderRepeatsTheEdgeTexels) {
    Image img(3, 2);
    // The 24 bytes run from 10 to 33 without a repeat, so a swapped texel or channel shows up.
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = uint8_t(10 + i);
    const Image out = AtlasPage::Bordered(img);
    constexpr int b = AtlasPage::kBorder;
    ASSERT_EQ(out.width, 3 + 2 * b);
    ASSERT_EQ(out.height, 2 + 2 * b);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Clamping gives the nearest source texel: with a border of 1, columns 0 to 4 read 0,
            // 0, 1, 2, 2, and each corner repeats the corner texel.
            const int sx = std::clamp(x - b, 0, 2), sy = std::clamp(y - b, 0, 1);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(out.At(x, y)[c], img.At(sx, sy)[c]) << x << "," << y;
        }
}
