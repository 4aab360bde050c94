// What one frame draws, in draw order, in screen pixels. The scene fills it; a backend
// (SDL window, offscreen software renderer) turns it into pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Image.h"

namespace Corvala::Engine {

struct Sprite;

enum class TextAlign { Left, Center, Right };

struct DrawItem {
    enum class Kind { Quad, Text, Rect };
    // Quad: sprite may be null for a solid colour. Corners are screen pixels (y down) in the
    // order top-left, top-right, bottom-right, bottom-left of the picture; uv matches them.
    // Rect: a solid colour filling an axis-aligned rectangle; corners and a null sprite as for
    // an untextured quad, so a backend that does not know rectangles can draw it as one.
    // A backend asks the sprite for its pixels only when it draws the quad: what it leaves
    // out (under a closed wipe) is never drawn into a picture.
    // Every field but the text lies in one run of bytes with no padding, so two items are
    // compared with one memcmp (SameDrawing); keep new plain fields inside it.
    const Sprite* sprite = nullptr;  // valid while the scene the list was built from keeps it
    Vec2 corners[4];
    Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Color color = Color::White();  // tint, multiplied with the picture
    // Text: drawn inside the rectangle given by corners[0] (top-left) and corners[2]
    // (bottom-right), vertically centred, aligned horizontally; fontPx is the glyph height.
    float fontPx = 32;
    Kind kind = Kind::Quad;
    TextAlign align = TextAlign::Center;
    std::string text;
};

struct RenderList {
    int width = 0;  // target size in pixels
    int height = 0;
    Color clear = Color::Black();
    std::vector<DrawItem> items;
    void Clear() { items.clear(); }
};

// Prepares a quad for a backend drawing into `view` (the target's pixels). False when none of
// its bounds lies inside the view: it would draw nothing. A quad reaching more than `margin`
// pixels beyond the view is cut back to the view grown by `margin` when it is axis-aligned
// (turned by a multiple of 90 degrees); its uv follow. The cut falls on a texel edge of the
// picture (`texW` x `texH` texels), or for a solid quad (0 x 0) a whole number of pixels
// from its corner, so what stays visible looks as it did.
// Software renderers allocate and fill a buffer of a stretched picture's whole bounds:
// this keeps that buffer near the screen's size.
bool ClipQuad(DrawItem& quad, const Rect2& view, float margin, int texW, int texH);
// The quad's corners make a rectangle with its sides along the axes (within a twentieth of a
// pixel): a picture turned by a multiple of 90 degrees.
bool IsAxisAligned(const DrawItem& quad);
// The one colour of a small picture that is one colour throughout (64 pixels at most).
bool SolidColor(const Image& image, Color& out);

// The two items draw the same pixels (the same sprite object, placed and tinted alike). A
// sprite freed and another made at its address compares equal here: compare ids too.
bool SameDrawing(const DrawItem& a, const DrawItem& b);
// How many items from the start of `now` draw what those of `last` drew, where `lastIds` are
// the ids of `last`'s sprites (0 for none) as they were when it was drawn.
size_t SameItems(const std::vector<DrawItem>& now, const std::vector<DrawItem>& last,
                 const std::vector<uint64_t>& lastIds);

// Tells a frame whose list would draw the picture the last one did.
class RepeatedFrame {
public:
    // Whether `list` draws what the list given last time drew; remembers `list`.
    bool Repeats(const RenderList& list);
    void Forget() { known_ = false; }

private:
    bool known_ = false;
    int width_ = 0, height_ = 0;
    Color clear_;
    std::vector<DrawItem> items_;
    std::vector<uint64_t> ids_;
};

// A rectangle of whole pixels, half-open.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect Clip(int w, int h) const;
    bool Contains(const PixelRect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
};

// What of a list lies wholly under opaque rectangles drawn after it (a closed wipe), found
// walking back; rectangles side by side or stacked (the halves of a wipe, the bands beside
// the column) count as one. A text is hidden only by a cover of the whole target: its
// picture's size is not known here.
class Occlusion {
public:
    // How a renderer fills a rectangle: Truncated as SDL's software renderer does (corner and
    // size cut to whole pixels), Inside for any renderer (only the pixels wholly inside).
    enum class Rounding { Truncated, Inside };
    void Find(const RenderList& list, int width, int height, Rounding rounding);
    bool hidden(size_t i) const { return hidden_[i] != 0; }
    size_t hiddenBy(size_t i) const { return hiddenBy_[i]; }  // the last item of the cover
    bool clearHidden() const { return clearHidden_; }
    size_t clearHiddenBy() const { return clearHiddenBy_; }
    int count() const { return count_; }
    // The pixels a rectangle item fills.
    static PixelRect Fills(const DrawItem& rect, Rounding rounding);

private:
    struct Cover {
        PixelRect r;
        size_t last;
    };
    std::vector<char> hidden_;
    std::vector<size_t> hiddenBy_;
    std::vector<Cover> cover_;
    bool clearHidden_ = false;
    size_t clearHiddenBy_ = 0;
    int count_ = 0;
};

// Turns a render list into pixels.
class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;
    virtual void Submit(const RenderList& list) = 0;
};

}  // namespace Corvala::Engine
