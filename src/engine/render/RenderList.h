// What one frame draws, in draw order, in screen pixels. The scene fills it; a backend
// (SDL window, offscreen software renderer) turns it into pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

enum class TextAlign { Left, Center, Right };

struct DrawItem {
    enum class Kind { Quad, Text } kind = Kind::Quad;
    // Quad: image may be null for a solid colour. Corners are screen pixels (y down) in the
    // order top-left, top-right, bottom-right, bottom-left of the picture; uv matches them.
    const Image* image = nullptr;
    uint64_t imageVersion = 0;  // changes when the pixels of the same Image change
    Vec2 corners[4];
    Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Color color = Color::White();  // tint, multiplied with the picture
    // Text: drawn inside the rectangle given by corners[0] (top-left) and corners[2]
    // (bottom-right), vertically centred, aligned horizontally; fontPx is the glyph height.
    std::string text;
    float fontPx = 32;
    TextAlign align = TextAlign::Center;
};

struct RenderList {
    int width = 0;   // target size in pixels
    int height = 0;
    Color clear = Color::Black();
    std::vector<DrawItem> items;
    void Clear() { items.clear(); }
};

// Turns a render list into pixels.
class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;
    virtual void Submit(const RenderList& list) = 0;
};

}  // namespace Corvala::Engine
