#include "game/scene/GameIcon.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Raster.h"
#include "game/scene/Art.h"
#include "game/scene/SceneColours.h"

namespace Corvala::Skerrit {

using Engine::Color;
using Engine::Raster;
using Engine::Vec2;
using namespace Engine::Sdf;

namespace {

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

Engine::Image MakeGameIcon(int size, IconShape shape) {
    size = std::max(size, 1);
    // Designed on a 64-unit grid; `k` shrinks the picture (not the sky) into the safe circle.
    const float unit = float(size) / 64;
    Raster c(size, size, unit);
    const Color sky = SceneColours::kFreshSky;
    auto skyPaint = [&](Vec2 p, float) {  // lighter above, as the game's glow lifts the middle
        return Mix(Mix(sky, Color::White(), 0.10f), Mix(sky, Color::Black(), 0.12f), std::clamp(p.y / 64, 0.f, 1.f));
    };
    if (shape == IconShape::Tile)
        c.Draw([](Vec2 p) { return RoundBox(p, {32, 32}, {30, 30}, 12); }, skyPaint);
    else
        c.Draw([](Vec2) { return -64.f; }, skyPaint);

    const float k = shape == IconShape::Maskable ? 0.74f : 1.f;
    // Pixel positions of a point of the 64-unit design, shrunk about the middle.
    auto px = [&](float v) { return int(std::lround((32 + (v - 32) * k) * unit)); };
    auto len = [&](float v) { return std::max(1, int(std::lround(v * k * unit))); };
    const bool detailed = size >= 32;

    // The block on its step, the next step up with a diamond on it: the staircase, climbing
    // to the right. Small icons keep the block and its step, larger.
    const float stepTop = 40, blockSide = detailed ? 22 : 26;
    const float stepLeft = detailed ? 7 : 5, stepWidth = detailed ? 30 : 42;
    if (detailed) {
        c.Place(MakePlatform(len(18)), px(40), px(26), SceneColours::kPale);
        c.Place(MakeDiamond(len(11)), px(43.5f), px(15.5f));
    }
    c.Place(MakePlatform(len(stepWidth)), px(stepLeft), px(stepTop), SceneColours::kPale);

    const int side = len(blockSide);
    const int bx = px(stepLeft + (stepWidth - blockSide) / 2), by = px(stepTop) - side;
    c.Place(MakeBlock(side), bx, by, SceneColours::kCoral);
    if (detailed) c.Place(MakeMask(0, side), bx, by);  // the eyes
    return c.ToImage();
}

}  // namespace Corvala::Skerrit
