// Draws a render list into 32-bit pixels on the CPU: what the window shows when there is no
// GPU, and every screenshot. It gives the pixels that SDL's software renderer gives for the
// same list drawn into an RGBA surface (the same sampling, the same integer blending; tests
// hold it to that), without its costs: no scratch surfaces, no per-pixel format decoding,
// nothing drawn that an opaque rectangle later in the list covers (a closed wipe), and the
// part of the list that stayed the same since the last frame (the background) copied from a
// layer kept from then instead of drawn again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/RenderList.h"

namespace Corvala::Engine {

class SoftwareCompositor {
public:
    // The bytes of one pixel in memory: an Image's, or a little-endian ARGB8888 window's.
    enum class Order { Rgba, Bgra };
    struct Target {
        uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        int pitch = 0;  // bytes a row
        Order order = Order::Rgba;
    };
    // A text's picture at a glyph height in pixels: white, its coverage in alpha. Null when
    // the text cannot be drawn.
    using TextPicture = std::function<const Image*(const std::string& text, int px)>;

    // Draws `list` over the whole target (its size is the target's, not the list's).
    void Draw(const RenderList& list, const Target& target, const TextPicture& texts);
    // The same picture, for a target that still shows what this compositor drew last: only
    // the part that changes is drawn. The part drawn; empty when the picture is the same.
    PixelRect DrawChanges(const RenderList& list, const Target& target, const TextPicture& texts);
    // The same picture as a fresh compositor's Draw, each pixel blended on its own by the rules
    // above with none of the shortcuts: slow, what tests hold the fast drawing to.
    static void DrawPlain(const RenderList& list, const Target& target, const TextPicture& texts);

    // Drawn in the last Draw: items skipped under opaque rectangles, and items taken from
    // the kept layer.
    int skippedUnderOpaque() const { return skipped_; }
    int takenFromLayer() const { return fromLayer_; }

private:
    struct Key;  // what makes two items draw the same pixels
    void DrawIn(const RenderList& list, const Target& target, const TextPicture& texts, PixelRect clip);
    void DrawOne(const DrawItem& item, const void* surface, const TextPicture& texts);
    void SameIds(const RenderList& list);

    Occlusion occlusion_;
    std::vector<DrawItem> last_;           // the previous frame's items, as drawn
    std::vector<uint64_t> ids_, lastIds_;  // their sprites' ids: an address may come back with another
    std::vector<uint8_t> layer_;           // the target after the first layerItems_ items
    int layerItems_ = 0;
    int layerW_ = 0, layerH_ = 0;
    Order layerOrder_ = Order::Rgba;
    Color layerClear_;
    bool drawnBefore_ = false;
    bool plain_ = false;
    int stablePrefix_ = -1;  // the common prefix found in the previous frame
    int skipped_ = 0, fromLayer_ = 0;
};

}  // namespace Corvala::Engine
