// Fitting quads to the target before a backend draws them, and telling one-colour pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/render/RenderList.h"
#include "engine/render/SoftwareCompositor.h"
#include "engine/render/Sprite.h"

using namespace Corvala::Engine;

namespace {

const Rect2 kView{{0, 0}, {100, 200}};
constexpr float kMargin = 10;

// A quad from its top-left corner, its top edge and its left edge.
DrawItem Quad(Vec2 topLeft, Vec2 across, Vec2 down) {
    DrawItem q;
    q.corners[0] = topLeft;
    q.corners[1] = topLeft + across;
    q.corners[2] = topLeft + across + down;
    q.corners[3] = topLeft + down;
    return q;
}

// Where the quad `before` puts the picture at pixel p, as uv.
Vec2 UvAt(const DrawItem& before, Vec2 p) {
    const Vec2 c0 = before.corners[0], e1 = before.corners[1] - c0, e2 = before.corners[3] - c0;
    const float det = e1.x * e2.y - e1.y * e2.x;
    const Vec2 d = p - c0;
    const float s = (d.x * e2.y - d.y * e2.x) / det, t = (e1.x * d.y - e1.y * d.x) / det;
    const Vec2 u0 = before.uv[0], du = before.uv[1] - u0, dv = before.uv[3] - u0;
    return u0 + du * s + dv * t;
}

bool Same(const DrawItem& a, const DrawItem& b) {
    for (int i = 0; i < 4; ++i)
        if (!(a.corners[i] == b.corners[i]) || !(a.uv[i] == b.uv[i])) return false;
    return true;
}

bool Whole(float v) { return std::fabs(v - std::round(v)) < 1e-3f; }

}  // namespace

TEST(ClipQuad, LeavesAloneWhatFitsAndDropsWhatIsOutside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        DrawItem quad;
        bool kept;
    };
    const Case cases[] = {
        {"inside", Quad({10, 10}, {50, 0}, {0, 50}), true},
        {"over an edge by less than the margin", Quad({-8, 190}, {50, 0}, {0, 19}), true},
        {"turned, reaching far out", Quad({50, -500}, {800, 800}, {-800, 800}), true},
        {"left of the view", Quad({-60, 10}, {50, 0}, {0, 50}), false},
        {"touching the right edge from outside", Quad({100, 10}, {50, 0}, {0, 50}), false},
        {"below the view", Quad({10, 200.5f}, {50, 0}, {0, 50}), false},
        {"with a corner that is not a number", Quad({10, nan}, {50, 0}, {0, 50}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawItem q = c.quad;
        EXPECT_EQ(ClipQuad(q, kView, kMargin, 4, 4), c.kept);
        if (c.kept) {
            EXPECT_TRUE(Same(q, c.quad)) << "left as it was";
        }
    }
}

TEST(ClipQuad, CutsStretchedPicturesBackOnTexelEdges) {
    struct Case {
        const char* name;
        DrawItem quad;
    };
    const Case cases[] = {
        {"upright", Quad({-5000, -300}, {5200, 0}, {0, 9000})},
        {"a quarter turn", Quad({5000, -300}, {0, 9000}, {-5100, 0})},
        {"mirrored", Quad({3000, -4000}, {-3050, 0}, {0, 4250})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawItem q = c.quad;
        ASSERT_TRUE(ClipQuad(q, kView, kMargin, 4, 4));
        EXPECT_TRUE(IsAxisAligned(q));
        Vec2 lo = q.corners[0], hi = q.corners[0];
        for (int i = 0; i < 4; ++i) {
            lo = {std::min(lo.x, q.corners[i].x), std::min(lo.y, q.corners[i].y)};
            hi = {std::max(hi.x, q.corners[i].x), std::max(hi.y, q.corners[i].y)};
            // Every corner keeps the picture where the whole quad had it, on a texel edge.
            Vec2 expected = UvAt(c.quad, q.corners[i]);
            EXPECT_NEAR(q.uv[i].x, expected.x, 1e-4f);
            EXPECT_NEAR(q.uv[i].y, expected.y, 1e-4f);
            EXPECT_TRUE(Whole(q.uv[i].x * 4) && Whole(q.uv[i].y * 4)) << q.uv[i].x << ", " << q.uv[i].y;
        }
        // Still covering the view, and no bigger than the view, the margin and a texel.
        EXPECT_LE(lo.x, kView.min.x);
        EXPECT_LE(lo.y, kView.min.y);
        EXPECT_GE(hi.x, kView.max.x);
        EXPECT_GE(hi.y, kView.max.y);
        EXPECT_LT(hi.x - lo.x, 100 + 2 * kMargin + 2 * 1300);
        EXPECT_LT(hi.y - lo.y, 200 + 2 * kMargin + 2 * 2300);
    }
}

TEST(ClipQuad, CutsSolidQuadsAWholeNumberOfPixelsFromTheirSides) {
    // Renderers that round a rectangle's corner and size to pixels apart then still draw the
    // sides in view where they were.
    const DrawItem before = Quad({-2504.4f, -7.3f}, {2553.1f, 0}, {0, 30000.f});
    DrawItem q = before;
    ASSERT_TRUE(ClipQuad(q, kView, 0, 0, 0));
    EXPECT_TRUE(Whole(q.corners[0].x - before.corners[0].x));
    EXPECT_TRUE(Whole(q.corners[0].y - before.corners[0].y));
    EXPECT_TRUE(Whole(q.corners[2].y - before.corners[2].y));
    EXPECT_FLOAT_EQ(q.corners[2].x, before.corners[2].x) << "the side in view is not moved";
    EXPECT_GT(q.corners[0].x, -1.f);
    EXPECT_LE(q.corners[0].x, 0.f);
    EXPECT_LT(q.corners[2].y, 201.f);
    EXPECT_GE(q.corners[2].y, 200.f);
}

TEST(RenderList, AxisAlignedQuads) {
    EXPECT_TRUE(IsAxisAligned(Quad({0, 0}, {10, 0}, {0, 5})));
    EXPECT_TRUE(IsAxisAligned(Quad({0, 0}, {0, 10}, {-5, 0.01f})));  // a quarter turn, a hair off
    EXPECT_FALSE(IsAxisAligned(Quad({0, 0}, {10, 1}, {-0.5f, 5})));
    DrawItem skewed = Quad({0, 0}, {10, 0}, {0, 5});
    skewed.corners[2].x += 3;
    EXPECT_FALSE(IsAxisAligned(skewed)) << "not a parallelogram";
}

TEST(RenderList, SolidColorOfSmallOneColourPictures) {
    auto filled = [](int w, int h) {
        Image img(w, h);
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = 255;
            img.rgba[i + 1] = 51;
            img.rgba[i + 2] = 0;
            img.rgba[i + 3] = 255;
        }
        return img;
    };
    Color c;
    ASSERT_TRUE(SolidColor(filled(4, 4), c));
    EXPECT_EQ(c, (Color{1, 0.2f, 0, 1}));
    Image spotted = filled(4, 4);
    spotted.At(3, 2)[3] = 254;
    EXPECT_FALSE(SolidColor(spotted, c));
    EXPECT_FALSE(SolidColor(filled(9, 9), c)) << "large pictures are not scanned";
    EXPECT_FALSE(SolidColor(Image(), c));
    Image cut = filled(2, 2);
    cut.rgba.resize(8);
    EXPECT_FALSE(SolidColor(cut, c)) << "fewer pixels than its size says";
}

namespace {

DrawItem Fill(float x0, float y0, float x1, float y1, float alpha = 1, DrawItem::Kind kind = DrawItem::Kind::Rect) {
    DrawItem d = Quad({x0, y0}, {x1 - x0, 0}, {0, y1 - y0});
    d.kind = kind;
    d.color = {0.2f, 0.4f, 0.6f, alpha};
    return d;
}

}  // namespace

// What opaque rectangles later in a list hide: wholly covered items, by one rectangle or by
// two side by side (a closed wipe); never a text, nothing under a see-through fill, nothing
// that reaches past the cover; and the rounding of the renderer decides the cover's pixels.
TEST(Occlusion, HidesWhatOpaqueRectanglesLaterInTheListCover) {
    struct Case {
        const char* name;
        std::vector<DrawItem> items;
        Occlusion::Rounding rounding;
        std::vector<int> hidden;  // 1 where hidden
        bool clearHidden;
    };
    const auto R = Occlusion::Rounding::Truncated, I = Occlusion::Rounding::Inside;
    const Case cases[] = {
        {"a closed wipe", {Fill(10, 10, 90, 190), Fill(0, 0, 50, 200), Fill(50, 0, 100, 200)}, R, {1, 0, 0}, true},
        {"a picture reaching past the cover", {Fill(40, 10, 60, 190), Fill(0, 0, 50, 200)}, R, {0, 0}, false},
        {"a see-through cover", {Fill(10, 10, 20, 20), Fill(0, 0, 100, 200, 0.5f)}, R, {0, 0}, false},
        {"a text under the whole target's cover",
         {Fill(10, 10, 20, 20, 1, DrawItem::Kind::Text), Fill(0, 0, 100, 200)},
         R,
         {1, 0},
         true},
        {"a text under a smaller cover",
         {Fill(10, 10, 20, 20, 1, DrawItem::Kind::Text), Fill(0, 0, 90, 200)},
         R,
         {0, 0},
         false},
        {"covered by what is drawn before it", {Fill(0, 0, 100, 200), Fill(10, 10, 20, 20)}, R, {0, 0}, true},
        // A cover from 0.6 to 60.4: truncated, its pixels are 0 to 59; wholly inside, 1 to 59.
        {"a cover's edge, truncated", {Fill(0.5f, 10, 59, 20), Fill(0.6f, 0, 60.4f, 200)}, R, {1, 0}, false},
        {"a cover's edge, wholly inside", {Fill(0.5f, 10, 59, 20), Fill(0.6f, 0, 60.4f, 200)}, I, {0, 0}, false},
    };
    for (const Case& c : cases) {
        RenderList list;
        list.items = c.items;
        Occlusion o;
        o.Find(list, 100, 200, c.rounding);
        int count = 0;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(o.hidden(i), c.hidden[i] != 0) << c.name << ", item " << i;
            count += c.hidden[i];
        }
        EXPECT_EQ(o.count(), count) << c.name;
        EXPECT_EQ(o.clearHidden(), c.clearHidden) << c.name;
    }
    // The wipe's cover ends with its last half: what it hides depends on everything up to there.
    RenderList wipe;
    wipe.items = cases[0].items;
    Occlusion o;
    o.Find(wipe, 100, 200, R);
    EXPECT_EQ(o.hiddenBy(0), 2u);
    EXPECT_EQ(o.clearHiddenBy(), 2u);
}

// A list carries sprites, not pixels: telling a one-colour picture draws only a small one,
// once, and the compositor draws a picture only when it draws its quad, never under a wipe.
TEST(RenderList, PicturesAreDrawnOnlyWhenTheirQuadIsDrawn) {
    int draws = 0;
    auto picture = [&draws](int w, int h) {
        return Sprite::MakeLater(
            "picture", w, h,
            [&draws, w, h] {
                ++draws;
                return Image(w, h);
            },
            1);
    };
    Color c;
    auto large = picture(9, 9), small = picture(8, 8);
    EXPECT_FALSE(large->OneColor(c));
    EXPECT_EQ(draws, 0) << "a large picture is never drawn to tell";
    EXPECT_TRUE(small->OneColor(c));
    EXPECT_TRUE(small->OneColor(c));
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(c, (Color{0, 0, 0, 0}));

    RenderList list;
    list.width = 100;
    list.height = 200;
    DrawItem q = Quad({10, 10}, {30, 0}, {0, 30});
    q.sprite = large.get();
    list.items = {q, Fill(0, 0, 50, 200), Fill(50, 0, 100, 200)};  // a closed wipe over it
    Image target(100, 200);
    SoftwareCompositor compositor;
    compositor.Draw(list, {target.rgba.data(), 100, 200, 400}, {});
    EXPECT_EQ(draws, 1) << "under the wipe";
    list.items[1].corners[1].x = list.items[1].corners[2].x = 5;  // the wipe opens
    compositor.Draw(list, {target.rgba.data(), 100, 200, 400}, {});
    compositor.Draw(list, {target.rgba.data(), 100, 200, 400}, {});
    EXPECT_EQ(draws, 2) << "drawn once, when first shown";
}

// A renderer that holds a picture in a texture lets its pixels go; asked again (a texture
// made again, a lost context, the compositor), the sprite draws the same pixels, keeping its
// id and one colour. A picture made from pixels alone has nothing to draw them again from.
TEST(RenderList, APictureLetsItsPixelsGoAndDrawsThemAgainTheSame) {
    auto draw = [](int w, int h, uint8_t seed) {
        Image img(w, h);
        for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = uint8_t(i * 37 + seed);
        return img;
    };
    for (const auto& [w, h] : {std::pair{40, 30}, std::pair{4, 4}}) {
        auto s = Sprite::MakeLater(
            "picture", w, h, [=] { return draw(w, h, 5); }, 1);
        EXPECT_FALSE(s->LetPixelsGo()) << "nothing drawn yet";
        const std::vector<uint8_t> first = s->pixels()->rgba;
        Color before, after;
        const bool one = s->OneColor(before);
        const uint64_t id = s->id();
        const long long drawn = Sprite::PicturesDrawn();
        ASSERT_TRUE(s->LetPixelsGo());
        EXPECT_FALSE(s->drawn());
        EXPECT_TRUE(s->hasPicture());
        EXPECT_EQ(s->OneColor(after), one);
        EXPECT_EQ(after, before);
        EXPECT_EQ(Sprite::PicturesDrawn(), drawn) << "its one colour needs no pixels";
        ASSERT_NE(s->pixels(), nullptr);
        EXPECT_EQ(s->pixels()->rgba, first);
        EXPECT_EQ(Sprite::PicturesDrawn(), drawn + 1);
        EXPECT_EQ(s->id(), id);
    }
    auto fixed = Sprite::Make("fixed", draw(3, 3, 1), 1);
    EXPECT_FALSE(fixed->LetPixelsGo());
    ASSERT_TRUE(fixed->drawn());
    EXPECT_EQ(fixed->pixels()->rgba, draw(3, 3, 1).rgba);
}

// A frame repeats the last when it draws the same items over the same clear, and not when
// any of them moved, changed its tint or text, or its sprite was made anew.
TEST(RenderList, RepeatedFrameTellsAFrameThatDrawsTheSame) {
    auto pic = Sprite::Make("pic", Image(2, 2), 1);
    RenderList base;
    base.width = 100;
    base.height = 50;
    base.items.resize(2);
    base.items[0].sprite = pic.get();
    base.items[1].kind = DrawItem::Kind::Text;
    base.items[1].text = "3";
    struct Case {
        const char* name;
        void (*change)(RenderList&);
        bool repeats;
    };
    const Case cases[] = {
        {"nothing", [](RenderList&) {}, true},
        {"a corner", [](RenderList& l) { l.items[0].corners[2].x += 0.5f; }, false},
        {"a tint", [](RenderList& l) { l.items[0].color.a = 0.5f; }, false},
        {"a text", [](RenderList& l) { l.items[1].text = "4"; }, false},
        {"the clear", [](RenderList& l) { l.clear.r = 1; }, false},
        {"the size", [](RenderList& l) { l.width = 99; }, false},
        {"one item fewer", [](RenderList& l) { l.items.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        RepeatedFrame repeated;
        EXPECT_FALSE(repeated.Repeats(base)) << "the first frame";
        RenderList next = base;
        c.change(next);
        EXPECT_EQ(repeated.Repeats(next), c.repeats) << c.name;
        EXPECT_TRUE(repeated.Repeats(next)) << c.name << ", shown again";
    }
    RepeatedFrame repeated;
    repeated.Repeats(base);
    auto other = Sprite::Make("pic", Image(2, 2), 1);
    RenderList remade = base;
    remade.items[0].sprite = other.get();
    EXPECT_FALSE(repeated.Repeats(remade)) << "another sprite";
    repeated.Forget();
    EXPECT_FALSE(repeated.Repeats(remade)) << "forgotten";
}
