/*
 * Packs pictures onto a square page in shelves and makes the bordered copy that goes there. Add
 * only hands out a Place and never touches texels; every Place it gave is void after Clear.
 */
#include "engine/render/AtlasPage.h"

#include <algorithm>
#include <cstring>

namespace Corvala::Engine {

bool AtlasPage::Add(int w, int h, Place& out) {
    const int bw = w + 2 * kBorder, bh = h + 2 * kBorder;
    if (w <= 0 || h <= 0 || bw > size_ || bh > size_) return false;
    // With size 8, 2 x 2 pictures take 4 x 4: the third wraps and lands at (1, 5).
    if (x_ + bw > size_) {  // the next shelf
        shelfY_ += shelfH_;
        shelfH_ = 0;
        x_ = 0;
    }
    if (shelfY_ + bh > size_) return false;
    out = {x_ + kBorder, shelfY_ + kBorder, w, h};
    x_ += bw;
    shelfH_ = std::max(shelfH_, bh);
    ++count_;
    return true;
}

void AtlasPage::Clear() {
    shelfY_ = shelfH_ = x_ = 0;
    count_ = 0;
}

Image AtlasPage::Bordered(const Image& src) {
    Image out(src.width + 2 * kBorder, src.height + 2 * kBorder);
    if (src.width <= 0 || src.height <= 0) return out;
    for (int y = 0; y < out.height; ++y) {
        const int sy = std::clamp(y - kBorder, 0, src.height - 1);
        // Border rows repeat the nearest picture row, so corners copy the corner texel.
        uint8_t* row = out.At(0, y);
        std::memcpy(row + kBorder * 4, src.At(0, sy), size_t(src.width) * 4);
        for (int b = 0; b < kBorder; ++b) {
            std::memcpy(row + b * 4, src.At(0, sy), 4);
            std::memcpy(row + (kBorder + src.width + b) * 4, src.At(src.width - 1, sy), 4);
        }
    }
    return out;
}

}  // namespace Corvala::Engine
