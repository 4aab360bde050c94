// Where small pictures go on one shared texture: shelves filled left to right, each picture
// with a border of copies of its own edge texels, so that a linear filter sampling at its edge
// (half a texel beyond it) reads the picture, as it would clamped to the edge of a texture of
// its own. A picture's uv in [0, 1] becomes the page's uv of the same texels.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Image.h"

namespace Corvala::Engine {

class AtlasPage {
public:
    static constexpr int kBorder = 1;  // texels; enough for linear filtering without mipmaps

    struct Place {
        int x = 0, y = 0;  // the picture's first texel on the page, inside its border
        int w = 0, h = 0;
    };

    explicit AtlasPage(int size) : size_(size) {}
    int size() const { return size_; }
    // Room for a w x h picture with its border; false when the page is full for it.
    bool Add(int w, int h, Place& out);
    // Empty again (every picture on it is gone).
    void Clear();
    int count() const { return count_; }

    // The page's uv of `uv` within the picture at `p`.
    Vec2 Uv(const Place& p, Vec2 uv) const {
        // Worked out in double: rounded once, to the float nearest the page's texel.
        return {float((p.x + double(uv.x) * p.w) / size_), float((p.y + double(uv.y) * p.h) / size_)};
    }
    // The picture with its border, (w + 2 kBorder) x (h + 2 kBorder) texels, to go at
    // (p.x - kBorder, p.y - kBorder).
    static Image Bordered(const Image& picture);

private:
    int size_;
    int shelfY_ = 0, shelfH_ = 0, x_ = 0;
    int count_ = 0;
};

}  // namespace Corvala::Engine
