// A smoke check of the pictures drawn in code: declared sizes, something visible, distinct masks.
#include <gtest/gtest.h>

#include "game/scene/Art.h"

using Corvala::Engine::Image;
using namespace Corvala::Skerrit;

namespace {

// Highest alpha in the picture, or 0 when it has no pixels. The bytes of a pixel run red, green,
// blue, alpha, hence the start at 3 and the stride of 4.
int MaxAlpha(const Image& img) {
    int a = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4) a = std::max(a, int(img.rgba[i]));
    return a;
}

}  // namespace

TEST(Art, PicturesHaveTheirSizesAndShowSomething) {
    struct Expect {
        const char* what;
        Image img;
        int w, h;
        // True asks for at least one fully opaque pixel, not a wholly opaque picture. False is for
        // faint pictures, whose strongest pixel need only reach alpha 60.
        bool opaque;
    };
    std::vector<Expect> all = {
        {"block", MakeBlock(), 64, 64, true},         {"shadow", MakeBlockShadow(), 64, 64, false},
        {"platform", MakePlatform(), 96, 32, true},   {"diamond", MakeDiamond(), 32, 32, true},
        {"spike", MakeSpike(), 32, 48, true},         {"best", MakeMarker(true), 48, 48, true},
        {"last", MakeMarker(false), 48, 48, true},    {"solid", MakeSolid(), 4, 4, true},
        {"strip", MakeGradientStrip(), 4, 256, true}, {"left", MakeHintArrow(false), 64, 64, true},
        {"right", MakeHintArrow(true), 64, 64, true}, {"two spikes", MakeSpike(2), 64, 48, true},
        {"glow", MakeGlow(), 64, 64, true},           {"lock", MakeLock(), 64, 64, true},
        {"card", MakeCard(300, 400), 300, 400, true}, {"heart", MakeHeart(), 64, 64, true},
        {"play", MakePlayIcon(), 64, 64, true},       {"button", MakeButtonFace(300, 170), 300, 170, true},
    };
    for (int i = 0; i < kMaskCount; ++i) all.push_back({MaskName(i), MakeMask(i), 64, 64, true});
    for (int i = 0; i < kDecorKinds; ++i) all.push_back({"decor", MakeDecor(i), 128, 128, false});
    for (const Expect& e : all) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.img.width, e.w);
        EXPECT_EQ(e.img.height, e.h);
        // Four bytes a pixel with no row padding: the 96 by 32 platform holds 12288 bytes.
        // MaxAlpha relies on this layout.
        EXPECT_EQ(e.img.rgba.size(), size_t(e.w) * size_t(e.h) * 4);
        EXPECT_GE(MaxAlpha(e.img), e.opaque ? 255 : 60);
    }
    // Starting j after i compares each pair once and no mask with itself.
    for (int i = 0; i < kMaskCount; ++i)
        for (int j = i + 1; j < kMaskCount; ++j) EXPECT_NE(MakeMask(i).rgba, MakeMask(j).rgba) << i << " " << j;
    // An index one past the last mask gives the first mask's picture instead of failing.
    EXPECT_EQ(MakeMask(kMaskCount).rgba, MakeMask(0).rgba);
}
