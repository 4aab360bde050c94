/*
 * Composes the icon from the game's block picture and the first scene of a new World. MakeWebIcon
 * takes the sky colour and the block's tint from that scene's render list, then blends the tinted
 * block over the sky pixel by pixel, with Sample scaling the block to the icon's size.
 */
#include "app/web/WebIcons.h"

#include <algorithm>
#include <cmath>

#include "app/core/World.h"
#include "engine/ui/SceneRenderer.h"

namespace Corvala::Skerrit::App {

namespace {

// Bilinear sample of img at (u, v) in [0, 1], straight alpha, channels in [0, 1].
void Sample(const Engine::Image& img, float u, float v, float out[4]) {
    // Pixel centres lie at halves: with width 4, u = 0.5 gives x = 1.5, an even mix of pixels 1
    // and 2. The clamp keeps edge samples inside the picture.
    float x = std::clamp(u * float(img.width) - 0.5f, 0.f, float(img.width - 1));
    float y = std::clamp(v * float(img.height) - 0.5f, 0.f, float(img.height - 1));
    int x0 = int(x), y0 = int(y);
    int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    float fx = x - float(x0), fy = y - float(y0);
    const uint8_t* p[4] = {img.At(x0, y0), img.At(x1, y0), img.At(x0, y1), img.At(x1, y1)};
    float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    // Weighted by alpha, so the transparent border does not darken the edge.
    float a = 0, rgb[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        float pa = w[i] * float(p[i][3]) / 255.f;
        a += pa;
        for (int c = 0; c < 3; ++c) rgb[c] += pa * float(p[i][c]) / 255.f;
    }
    // Dividing by the alpha sum undoes the weighting: opaque white at half weight beside clear
    // pixels sums to 0.5, and 0.5 / 0.5 is white again.
    for (int c = 0; c < 3; ++c) out[c] = a > 0 ? rgb[c] / a : 0;
    out[3] = a;
}

bool SamePixels(const Engine::Image& a, const Engine::Image& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

}  // namespace

Engine::Image MakeWebIcon(int size) {
    size = std::max(1, size);
    const Engine::Image block = GamePort::Icon();

    // The first frame of a fresh game gives the sky and the block's tint.
    Engine::Color sky = Engine::Color::Black(), tint = Engine::Color::White();
    {
        World world;
        world.LoadGame();
        Engine::RenderList list;
        Engine::SceneRenderer().Build(world.scene(), 1080, 1920, list);
        sky = list.clear;
        // The block is recognised by its pixels; if no item matches, the tint stays white.
        for (const auto& item : list.items)
            if (item.image && SamePixels(*item.image, block)) {
                tint = item.color;
                break;
            }
    }

    Engine::Image out(size, size);
    // At size 180 the side is 108 and x0 is 36, so columns 36 to 143 show the block.
    const float side = 0.6f * float(size), x0 = (float(size) - side) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float px[4] = {0, 0, 0, 0};
            float u = (float(x) + 0.5f - x0) / side, v = (float(y) + 0.5f - x0) / side;
            if (block.width > 0 && u >= 0 && u <= 1 && v >= 0 && v <= 1) Sample(block, u, v, px);
            float a = px[3] * tint.a;
            const float bg[3] = {sky.r, sky.g, sky.b}, tn[3] = {tint.r, tint.g, tint.b};
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 3; ++c) {
                float value = bg[c] * (1 - a) + px[c] * tn[c] * a;
                o[c] = uint8_t(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
            }
            o[3] = 255;
        }
    return out;
}

}  // namespace Corvala::Skerrit::App
