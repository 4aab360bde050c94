// The game's icon at every size it ships in: drawn at that size (its edges stay one pixel
// sharp at 512, as an enlarged small picture's would not), the tile clear in its corners,
// the opaque shapes opaque, and the maskable one keeping the block inside the safe circle.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/GameIcon.h"
#include "game/scene/SceneColours.h"

using Corvala::Engine::Color;
using Corvala::Engine::Image;
using namespace Corvala::Skerrit;

namespace {

bool Near(const uint8_t* p, Color c, int tolerance) {
    const float v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[i]) - int(std::lround(v[i] * 255))) > tolerance) return false;
    return true;
}

// Pixels of the block's coral (the eyes and the shaded rim aside).
bool Coral(const uint8_t* p) { return p[3] == 255 && Near(p, SceneColours::kCoral, 6); }

}  // namespace

TEST(GameIcon, EverySizeAndShapeIsDrawnAtItsSize) {
    for (int size : {16, 24, 32, 48, 64, 128, 180, 192, 256, 512})
        for (IconShape shape : {IconShape::Tile, IconShape::Square, IconShape::Maskable}) {
            SCOPED_TRACE(testing::Message() << size << " shape " << int(shape));
            const Image img = MakeGameIcon(size, shape);
            ASSERT_EQ(img.width, size);
            ASSERT_EQ(img.height, size);
            const int corner = img.At(0, 0)[3];
            EXPECT_EQ(corner, shape == IconShape::Tile ? 0 : 255);
            EXPECT_EQ(img.At(size / 2, size / 2)[3], 255);

            int coral = 0, outside = 0;
            const float safe = 0.4f * float(size), mid = float(size) / 2;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (!Coral(img.At(x, y))) continue;
                    ++coral;
                    if (std::hypot(x + 0.5f - mid, y + 0.5f - mid) > safe) ++outside;
                }
            EXPECT_GT(coral, size * size / 80) << "the block shows";
            if (shape == IconShape::Maskable) {
                EXPECT_EQ(outside, 0) << "a mask would cut the block";
            }
        }
}

TEST(GameIcon, TheLargestEdgesAreOnePixelWide) {
    const Image img = MakeGameIcon(512);
    // The block's rows, then along the middle one from its left edge: the sky, at most two
    // pixels between (an enlarged 64-pixel picture would blur over eight), then coral.
    int top = -1, bottom = -1;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (Coral(img.At(x, y))) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    ASSERT_GE(top, 0);
    const int row = (top + bottom) / 2;
    int x0 = 0;
    while (x0 < 512 && !Coral(img.At(x0, row))) ++x0;
    ASSERT_GT(x0, 16);
    const uint8_t* sky = img.At(x0 - 16, row);
    int between = 0;
    for (int x = x0 - 1; x > x0 - 16; --x, ++between) {
        const uint8_t* p = img.At(x, row);
        bool isSky = true;
        for (int c = 0; c < 3; ++c) isSky = isSky && std::abs(int(p[c]) - int(sky[c])) <= 3;
        if (isSky) break;
    }
    EXPECT_LE(between, 2) << "row " << row << ", block from x " << x0;
}
