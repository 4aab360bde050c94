#include "engine/render/SoftwareCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Sprite.h"

namespace Corvala::Engine {

namespace {

struct Rgba8 {
    uint32_t r = 255, g = 255, b = 255, a = 255;
    bool white() const { return (r & g & b & a) == 255; }
};

uint32_t Ch(float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
Rgba8 ToRgba8(Color c) { return {Ch(c.r), Ch(c.g), Ch(c.b), Ch(c.a)}; }

// Where red and blue sit in a target pixel (green is always byte 1, alpha byte 3).
struct Layout {
    int r, b;
};
Layout LayoutOf(SoftwareCompositor::Order o) {
    return o == SoftwareCompositor::Order::Rgba ? Layout{0, 2} : Layout{2, 0};
}

using IRect = PixelRect;

// A target with the part of it that a frame draws (the rest already shows the picture).
struct Surface : SoftwareCompositor::Target {
    IRect clip;
    bool plain = false;  // every pixel blended on its own, none of the shortcuts
};

IRect Intersect(IRect a, IRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
IRect Union(IRect a, IRect b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// What of r a frame may draw.
IRect Drawn(IRect r, const Surface& t) { return Intersect(r.Clip(t.width, t.height), t.clip); }

// The three ways a picture's pixel lands on the target, each with its own integer rounding.
enum class Blend {
    Tinted,     // tinted or scaled: the tint, then the alpha, then over (every step truncated)
    SameOrder,  // an untinted picture at its own size whose pixels are laid out as the target's
    OtherOrder  // an untinted picture at its own size laid out otherwise (a text)
};

// Clear and opaque texels of an untinted picture: nothing, or the texel itself. True when
// handled.
inline bool ClearOrOpaque(uint8_t* d, const uint8_t* s, Layout L) {
    if (s[3] == 0) return true;
    if (s[3] != 255) return false;
    d[L.r] = s[0];
    d[1] = s[1];
    d[L.b] = s[2];
    d[3] = 255;
    return true;
}

// Each channel's two shares rounded down apart (SDL's MMX path for matching layouts).
inline void SameOrder(uint8_t* d, const uint8_t* s, Layout L) {
    if (ClearOrOpaque(d, s, L)) return;
    const uint32_t a = s[3], keep = 255 - a;
    d[L.r] = uint8_t((s[0] * a >> 8) + (d[L.r] * keep >> 8));
    d[1] = uint8_t((s[1] * a >> 8) + (d[1] * keep >> 8));
    d[L.b] = uint8_t((s[2] * a >> 8) + (d[L.b] * keep >> 8));
    d[3] = uint8_t((a * 255 >> 8) + (d[3] * keep >> 8));
}

// The difference weighted and shifted down (SDL's path between differing layouts: a text's
// picture comes from the font in another).
inline uint8_t Toward(uint32_t s, uint32_t d, uint32_t a) {
    return uint8_t(int(d) + ((int(s) - int(d)) * int(a) >> 8));
}

inline void OtherOrder(uint8_t* d, const uint8_t* s, Layout L) {
    if (ClearOrOpaque(d, s, L)) return;
    const uint32_t a = s[3];
    d[L.r] = Toward(s[0], d[L.r], a);
    d[1] = Toward(s[1], d[1], a);
    d[L.b] = Toward(s[2], d[L.b], a);
    d[3] = uint8_t(a + (d[3] * (255 - a) >> 8));
}

// dst = p + k * dst / 255, byte by byte: the over step of the tinted blend and the see-through
// fill with the shares worked out beforehand, in a loop the compiler vectorises.
void BlendRow(uint8_t* __restrict d, const uint8_t* __restrict p, const uint8_t* __restrict k, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = uint8_t(p[i] + uint16_t(uint16_t(k[i]) * d[i]) / 255);
}

// BlendRow for one pixel whose four shares of what is left are all k: the four channels in
// 16-bit lanes of one word, each product divided by 255 exactly as (x + 1 + (x >> 8)) >> 8
// (checked for every product of two bytes); no lane carries into the next.
inline void BlendPixel(uint8_t* d, uint32_t p, uint8_t k) {
    uint32_t v;
    std::memcpy(&v, d, 4);
    constexpr uint64_t kLow = 0x00ff00ff00ff00ffull;
    const uint64_t lanes = (v & 0xffull) | (v & 0xff00ull) << 8 | (v & 0xff0000ull) << 16 | (v & 0xff000000ull) << 24;
    const uint64_t m = lanes * k;
    const uint64_t q = ((m + ((m >> 8) & kLow) + 0x0001000100010001ull) >> 8) & kLow;
    const uint32_t out = uint32_t((q & 0xff) | (q >> 8 & 0xff00) | (q >> 16 & 0xff0000) | (q >> 24 & 0xff000000)) + p;
    std::memcpy(d, &out, 4);
}

// The shares of one tinted texel: its colour tinted and weighted by its tinted alpha, and
// what is left of the pixel under it.
inline void Shares(const uint8_t* s, const Rgba8& m, Layout L, uint8_t* p, uint8_t* k) {
    const uint32_t sa = s[3] * m.a / 255;
    p[L.r] = uint8_t(s[0] * m.r / 255 * sa / 255);
    p[1] = uint8_t(s[1] * m.g / 255 * sa / 255);
    p[L.b] = uint8_t(s[2] * m.b / 255 * sa / 255);
    p[3] = uint8_t(sa);
    k[0] = k[1] = k[2] = k[3] = uint8_t(255 - sa);
}

inline void Tinted(uint8_t* d, const uint8_t* s, const Rgba8& m, Layout L) {
    uint8_t p[4], k[4];
    Shares(s, m, L, p, k);
    for (int i = 0; i < 4; ++i) d[i] = uint8_t(p[i] + k[i] * d[i] / 255);
}

inline void Put(Blend mode, uint8_t* d, const uint8_t* s, const Rgba8& m, Layout L) {
    switch (mode) {
        case Blend::Tinted: Tinted(d, s, m, L); break;
        case Blend::SameOrder: SameOrder(d, s, L); break;
        case Blend::OtherOrder: OtherOrder(d, s, L); break;
    }
}

// An opaque colour's bytes as the target orders them.
void OpaqueBytes(const Layout& L, const Rgba8& c, uint8_t out[4]) {
    out[L.r] = uint8_t(c.r);
    out[1] = uint8_t(c.g);
    out[L.b] = uint8_t(c.b);
    out[3] = 255;
}

uint8_t* Row(const Surface& t, int y) { return t.pixels + size_t(y) * size_t(t.pitch); }

void Fill(const Surface& t, IRect r, const Rgba8& c) {
    r = Drawn(r, t);
    if (r.empty()) return;
    uint8_t px[4];
    OpaqueBytes(LayoutOf(t.order), c, px);
    uint32_t word;
    std::memcpy(&word, px, 4);
    // Wide rows: one filled, the rest copied from it; the library's copy stores several times
    // faster than the filling loop (a 1080 x 1920 clear: 0.5 -> 0.1 ms).
    const int w = r.x1 - r.x0;
    uint32_t* first = reinterpret_cast<uint32_t*>(Row(t, r.y0)) + r.x0;
    std::fill(first, first + w, word);
    for (int y = r.y0 + 1; y < r.y1; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(Row(t, y)) + r.x0;
        if (w >= 16)
            std::memcpy(p, first, size_t(w) * 4);
        else
            std::fill(p, p + w, word);
    }
}

// A see-through fill: the colour weighted by its alpha over what is there.
void FillBlended(const Surface& t, IRect r, const Rgba8& c) {
    r = Drawn(r, t);
    if (r.empty()) return;
    const Layout L = LayoutOf(t.order);
    const size_t n = size_t(r.x1 - r.x0) * 4;
    thread_local std::vector<uint8_t> p, k;
    p.resize(n);
    k.assign(n, uint8_t(255 - c.a));
    for (size_t i = 0; i < n; i += 4) {
        p[i + size_t(L.r)] = uint8_t(c.r * c.a / 255);
        p[i + 1] = uint8_t(c.g * c.a / 255);
        p[i + size_t(L.b)] = uint8_t(c.b * c.a / 255);
        p[i + 3] = uint8_t(c.a);
    }
    for (int y = r.y0; y < r.y1; ++y) BlendRow(Row(t, y) + size_t(r.x0) * 4, p.data(), k.data(), n);
}

// The sampling of a picture's texels `src` (x, y, w, h, within the picture) stretched over
// `dst` by nearest texel, the sample of each target pixel taken in 16.16 fixed point from the
// middle of its step; the part of `dst` outside the target is cut away after the stepping is
// set, so a picture half off the edge samples as it would whole. `flipX`/`flipY` mirror it.
struct Sampling {
    IRect vis;             // the pixels drawn
    const int* cols;       // the texel column of each of them, left to right
    int firstCol, endCol;  // the texel columns sampled: [firstCol, endCol)
    bool unscaledX;        // cols run one texel a pixel, left to right
    // The texel row of target row y.
    int Row(int y) const {
        const int j = flipY ? dst.y1 - 1 - y : y - dst.y0;
        return src.y0 + int((incy / 2 + uint32_t(j) * incy) >> 16);
    }
    IRect src, dst;
    uint32_t incy;
    bool flipY;
};

bool Sample(const Surface& t, IRect src, IRect dst, bool flipX, bool flipY, Sampling& s) {
    const int dw = dst.x1 - dst.x0, dh = dst.y1 - dst.y0, sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    s.vis = Drawn(dst, t);
    if (s.vis.empty()) return false;
    const uint32_t incx = (uint32_t(sw) << 16) / uint32_t(dw);
    s.incy = (uint32_t(sh) << 16) / uint32_t(dh);
    s.src = src;
    s.dst = dst;
    s.flipY = flipY;
    // Texel column of each visible pixel, worked out once.
    thread_local std::vector<int> cols;
    const int n = s.vis.x1 - s.vis.x0;
    cols.resize(size_t(n));
    for (int x = s.vis.x0; x < s.vis.x1; ++x) {
        const int i = flipX ? dst.x1 - 1 - x : x - dst.x0;
        cols[size_t(x - s.vis.x0)] = src.x0 + int((incx / 2 + uint32_t(i) * incx) >> 16);
    }
    s.cols = cols.data();
    s.firstCol = std::min(cols.front(), cols.back());
    s.endCol = std::max(cols.front(), cols.back()) + 1;
    s.unscaledX = !flipX && incx == 1u << 16;
    return true;
}

// The shares of each texel of a row in [first, end), and whether any is not clear (a texel
// whose tinted alpha is 0 has p = 0 and k = 255: it leaves the pixel as it was).
bool RowShares(const uint8_t* srow, int first, int end, const Rgba8& m, Layout L, uint32_t* texP, uint32_t* texK) {
    bool any = false;
    for (int x = first; x < end; ++x) {
        const uint8_t* s = srow + size_t(x) * 4;
        if (s[3] * m.a < 255) {  // a tinted alpha of 0
            texP[x] = 0;
            texK[x] = ~0u;
            continue;
        }
        Shares(s, m, L, reinterpret_cast<uint8_t*>(&texP[x]), reinterpret_cast<uint8_t*>(&texK[x]));
        any = true;
    }
    return any;
}

// The spans [a, b) of a row of n pixels whose shares change them (k not all 255), as pairs;
// gaps of a few pixels are blended through, which leaves them as they are.
void ChangingSpans(const uint32_t* k, int n, std::vector<int>& spans) {
    spans.clear();
    constexpr int kGap = 8;
    for (int x = 0; x < n;) {
        while (x < n && k[x] == ~0u) ++x;
        if (x == n) break;
        const int a = x;
        int b = x;
        while (x < n) {
            if (k[x] != ~0u) {
                b = ++x;
            } else if (x - b >= kGap) {
                break;
            } else {
                ++x;
            }
        }
        spans.push_back(a);
        spans.push_back(b);
    }
}

// A tinted picture's shares texel by texel, and the spans of each texel row that change
// anything: kept for pictures drawn at their own width (texts: an outlined label is nine
// copies, drawn again every frame). Found by the picture's address and checked against a
// copy of its bytes at every use, so a picture changed or made anew at the same address is
// never drawn with another's shares.
struct KeptShares {
    const Image* image = nullptr;
    std::vector<uint8_t> texels;  // the picture's bytes the shares were worked out from
    int width = 0, height = 0;
    uint64_t tint = 0;          // the tint's bytes and the target's order
    std::vector<uint32_t> p;    // the shares of the colour
    std::vector<uint8_t> left;  // what is left of the pixel under each texel: 255 changes nothing
    std::vector<int> rowSpans;  // where each texel row's spans start in `spans` (height + 1)
    std::vector<int> spans;     // pairs of texel columns [a, b)
    uint64_t used = 0;
};

// At most this many texels kept in all (9 bytes each), and in one picture: the texts of a
// 1080 x 1920 frame fit.
constexpr size_t kKeptTexels = 256 * 1024, kKeptTexelsOne = 128 * 1024;

uint64_t TintKey(const Rgba8& m, SoftwareCompositor::Order order) {
    return uint64_t(m.r) | uint64_t(m.g) << 8 | uint64_t(m.b) << 16 | uint64_t(m.a) << 24 |
           uint64_t(order == SoftwareCompositor::Order::Bgra) << 32;
}

// The kept shares of `img` under `tint`, worked out again when its bytes changed. Null for a
// picture too large to keep.
const KeptShares* SharesOf(const Image& img, const Rgba8& tint, Layout L, SoftwareCompositor::Order order) {
    const size_t texels = size_t(img.width) * size_t(img.height);
    if (texels > kKeptTexelsOne) return nullptr;
    thread_local std::vector<KeptShares> kept;
    thread_local uint64_t uses = 0;
    const uint64_t key = TintKey(tint, order);
    auto same = [&](const KeptShares& k) {
        return k.image == &img && k.tint == key && k.width == img.width && k.height == img.height;
    };
    auto found = std::find_if(kept.begin(), kept.end(), same);
    if (found != kept.end() && std::memcmp(found->texels.data(), img.rgba.data(), texels * 4) == 0) {
        found->used = ++uses;
        return &*found;
    }
    if (found != kept.end()) kept.erase(found);
    // Room is made by dropping the longest unused.
    size_t total = texels;
    for (const KeptShares& k : kept) total += size_t(k.width) * size_t(k.height);
    while (total > kKeptTexels) {
        auto oldest = std::min_element(kept.begin(), kept.end(),
                                       [](const KeptShares& a, const KeptShares& b) { return a.used < b.used; });
        total -= size_t(oldest->width) * size_t(oldest->height);
        kept.erase(oldest);
    }
    KeptShares* e = &kept.emplace_back();
    e->image = &img;
    e->texels.assign(img.rgba.begin(), img.rgba.end());
    e->width = img.width;
    e->height = img.height;
    e->tint = key;
    e->p.resize(texels);
    e->left.resize(texels);
    e->rowSpans.assign(1, 0);
    e->spans.clear();
    thread_local std::vector<int> row;
    thread_local std::vector<uint32_t> k;
    k.resize(size_t(img.width));
    for (int y = 0; y < img.height; ++y) {
        uint32_t* p = e->p.data() + size_t(y) * size_t(img.width);
        uint8_t* left = e->left.data() + size_t(y) * size_t(img.width);
        const bool any =
            RowShares(img.rgba.data() + size_t(y) * size_t(img.width) * 4, 0, img.width, tint, L, p, k.data());
        for (int x = 0; x < img.width; ++x) left[x] = uint8_t(k[size_t(x)]);
        if (any) {
            ChangingSpans(k.data(), img.width, row);
            e->spans.insert(e->spans.end(), row.begin(), row.end());
        }
        e->rowSpans.push_back(int(e->spans.size()));
    }
    e->used = ++uses;
    return e;
}

// The picture drawn through a sampling. `plain` draws every pixel by its blend on its own,
// which the rest must match byte for byte.
void Copy(const Surface& t, const Image& img, IRect src, IRect dst, const Rgba8& tint, bool flipX, bool flipY,
          Blend mode) {
    Sampling sm;
    if (!Sample(t, src, dst, flipX, flipY, sm)) return;
    const Layout L = LayoutOf(t.order);
    const IRect vis = sm.vis;
    const int n = vis.x1 - vis.x0;
    if (t.plain || mode != Blend::Tinted) {
        for (int y = vis.y0; y < vis.y1; ++y) {
            const uint8_t* srow = img.rgba.data() + size_t(sm.Row(y)) * size_t(img.width) * 4;
            uint8_t* d = Row(t, y) + size_t(vis.x0) * 4;
            for (int x = 0; x < n; ++x, d += 4) Put(mode, d, srow + size_t(sm.cols[x]) * 4, tint, L);
        }
        return;
    }
    if (sm.unscaledX) {
        if (const KeptShares* kept = SharesOf(img, tint, L, t.order)) {
            thread_local std::vector<uint32_t> k;  // a span's shares of what is left, four a pixel
            k.resize(size_t(n));
            const int c0 = sm.cols[0], c1 = c0 + n;
            for (int y = vis.y0; y < vis.y1; ++y) {
                const int sy = sm.Row(y);
                const size_t rowStart = size_t(sy) * size_t(img.width);
                uint8_t* d = Row(t, y) + size_t(vis.x0) * 4;
                for (int i = kept->rowSpans[size_t(sy)]; i < kept->rowSpans[size_t(sy) + 1]; i += 2) {
                    const int a = std::max(kept->spans[size_t(i)], c0), b = std::min(kept->spans[size_t(i) + 1], c1);
                    if (a >= b) continue;
                    const uint8_t* left = kept->left.data() + rowStart;
                    for (int x = a; x < b; ++x) k[size_t(x - a)] = left[x] * 0x01010101u;
                    BlendRow(d + size_t(a - c0) * 4,
                             reinterpret_cast<const uint8_t*>(kept->p.data() + rowStart + size_t(a)),
                             reinterpret_cast<const uint8_t*>(k.data()), size_t(b - a) * 4);
                }
            }
            return;
        }
    }
    // Tinted: each texel row's shares are worked out once (a stretched picture repeats its
    // rows), spread over the pixels, and blended only where they change anything.
    thread_local std::vector<uint32_t> p, k;        // a pixel row's shares
    thread_local std::vector<uint32_t> texP, texK;  // one texel row's
    thread_local std::vector<int> spans;
    texP.resize(size_t(img.width));
    texK.resize(size_t(img.width));
    if (!sm.unscaledX) {
        p.resize(size_t(n));
        k.resize(size_t(n));
    }
    const uint32_t *rowP = nullptr, *rowK = nullptr;
    int lastSy = -1;
    for (int y = vis.y0; y < vis.y1; ++y) {
        const int sy = sm.Row(y);
        if (sy != lastSy) {
            lastSy = sy;
            const uint8_t* srow = img.rgba.data() + size_t(sy) * size_t(img.width) * 4;
            if (!RowShares(srow, sm.firstCol, sm.endCol, tint, L, texP.data(), texK.data())) {
                spans.clear();
                continue;
            }
            if (sm.unscaledX) {
                rowP = texP.data() + sm.cols[0];
                rowK = texK.data() + sm.cols[0];
            } else {
                for (int x = 0; x < n; ++x) {
                    p[size_t(x)] = texP[size_t(sm.cols[x])];
                    k[size_t(x)] = texK[size_t(sm.cols[x])];
                }
                rowP = p.data();
                rowK = k.data();
            }
            ChangingSpans(rowK, n, spans);
        }
        uint8_t* d = Row(t, y) + size_t(vis.x0) * 4;
        for (size_t i = 0; i < spans.size(); i += 2) {
            const int a = spans[i], b = spans[i + 1];
            BlendRow(d + size_t(a) * 4, reinterpret_cast<const uint8_t*>(rowP + a),
                     reinterpret_cast<const uint8_t*>(rowK + a), size_t(b - a) * 4);
        }
    }
}

// A tinted picture that is the first thing drawn over the clear colour `c`: every pixel under
// it is that colour, so each texel blends to one colour, worked out once, and the clear is
// filled around it in the same pass.
void CopyOverClear(const Surface& t, const Image& img, IRect src, IRect dst, const Rgba8& tint, bool flipX, bool flipY,
                   const Rgba8& c) {
    const Layout L = LayoutOf(t.order);
    uint8_t under[4];
    OpaqueBytes(L, c, under);
    Sampling sm;
    if (!Sample(t, src, dst, flipX, flipY, sm)) {
        Fill(t, t.clip, c);
        return;
    }
    const IRect vis = sm.vis, clip = Intersect(t.clip, {0, 0, t.width, t.height});
    Fill(t, {clip.x0, clip.y0, clip.x1, vis.y0}, c);
    Fill(t, {clip.x0, vis.y1, clip.x1, clip.y1}, c);
    Fill(t, {clip.x0, vis.y0, vis.x0, vis.y1}, c);
    Fill(t, {vis.x1, vis.y0, clip.x1, vis.y1}, c);
    thread_local std::vector<uint32_t> texColor;
    texColor.resize(size_t(img.width));
    const int n = vis.x1 - vis.x0;
    int lastSy = -1;
    for (int y = vis.y0; y < vis.y1; ++y) {
        const int sy = sm.Row(y);
        uint32_t* d = reinterpret_cast<uint32_t*>(Row(t, y)) + vis.x0;
        if (sy == lastSy) {  // the same texel row: the row above again
            std::memcpy(d, Row(t, y - 1) + size_t(vis.x0) * 4, size_t(n) * 4);
            continue;
        }
        lastSy = sy;
        const uint8_t* srow = img.rgba.data() + size_t(sy) * size_t(img.width) * 4;
        for (int x = sm.firstCol; x < sm.endCol; ++x) {
            uint8_t p[4], k[4], out[4];
            Shares(srow + size_t(x) * 4, tint, L, p, k);
            for (int i = 0; i < 4; ++i) out[i] = uint8_t(p[i] + uint16_t(uint16_t(k[i]) * under[i]) / 255);
            std::memcpy(&texColor[size_t(x)], out, 4);
        }
        for (int x = 0; x < n; ++x) d[x] = texColor[size_t(sm.cols[x])];
    }
}

struct IPoint {
    int x, y;
};

int Cross(IPoint a, IPoint b, int cx, int cy) { return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x); }

// n / d rounded down, as quotient and remainder (0 <= r < d), stepped by another such.
struct Quotient {
    int64_t q, r;
    static Quotient Of(int64_t n, int64_t d) {
        int64_t q = n / d, r = n % d;
        if (r < 0) r += d, --q;
        return {q, r};
    }
    void Add(const Quotient& o, int64_t d) {
        q += o.q;
        r += o.r;
        if (r >= d) r -= d, ++q;
    }
};

bool TopLeft(IPoint a, IPoint b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// One triangle of a turned picture: corners in half pixels, texels by the barycentric
// weights of each pixel's middle (the top-left rule decides the shared edges); a solid one
// (img null) is the colour alone.
void Triangle(const Surface& t, const Image* img, IPoint s0, IPoint s1, IPoint s2, IPoint d0, IPoint d1, IPoint d2,
              const Rgba8& color) {
    int area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;
    const int minx = std::min({d0.x, d1.x, d2.x}), maxx = std::max({d0.x, d1.x, d2.x});
    const int miny = std::min({d0.y, d1.y, d2.y}), maxy = std::max({d0.y, d1.y, d2.y});
    IRect r{minx >> 1, miny >> 1, 0, 0};
    r.x1 = r.x0 + ((maxx - minx) >> 1);
    r.y1 = r.y0 + ((maxy - miny) >> 1);
    r = Drawn(r, t);
    if (r.empty()) return;
    const Layout L = LayoutOf(t.order);
    const KeptShares* kept = img && !t.plain ? SharesOf(*img, color, L, t.order) : nullptr;
    if (img) {
        // The last texel is the far edge's.
        const int sMaxX = std::max({s0.x, s1.x, s2.x}), sMinX = std::min({s0.x, s1.x, s2.x});
        const int sMaxY = std::max({s0.y, s1.y, s2.y}), sMinY = std::min({s0.y, s1.y, s2.y});
        for (IPoint* s : {&s0, &s1, &s2}) {
            if (sMaxX > sMinX && s->x == sMaxX) --s->x;
            if (sMaxY > sMinY && s->y == sMaxY) --s->y;
        }
    }
    const bool clockwise = area > 0;
    area = std::abs(area);
    int d2d1_y = (d1.y - d2.y) << 1, d0d2_y = (d2.y - d0.y) << 1, d1d0_y = (d0.y - d1.y) << 1;
    int d1d2_x = (d2.x - d1.x) << 1, d2d0_x = (d0.x - d2.x) << 1, d0d1_x = (d1.x - d0.x) << 1;
    const int px = (r.x0 << 1) + 1, py = (r.y0 << 1) + 1;
    int w0Row = Cross(d1, d2, px, py), w1Row = Cross(d2, d0, px, py), w2Row = Cross(d0, d1, px, py);
    if (!clockwise) {
        d2d1_y = -d2d1_y, d0d2_y = -d0d2_y, d1d0_y = -d1d0_y;
        d1d2_x = -d1d2_x, d2d0_x = -d2d0_x, d0d1_x = -d0d1_x;
        w0Row = -w0Row, w1Row = -w1Row, w2Row = -w2Row;
    }
    const int b0 = TopLeft(d1, d2, clockwise) ? 0 : -1, b1 = TopLeft(d2, d0, clockwise) ? 0 : -1,
              b2 = TopLeft(d0, d1, clockwise) ? 0 : -1;
    const int64_t s2s0x = s0.x - s2.x, s2s1x = s1.x - s2.x, s2s0y = s0.y - s2.y, s2s1y = s1.y - s2.y;
    const int64_t s2ax = int64_t(s2.x) * area, s2ay = int64_t(s2.y) * area;
    const uint8_t solid[4] = {uint8_t(color.r), uint8_t(color.g), uint8_t(color.b), uint8_t(color.a)};
    // Texel = weighted sum / area, rounded down. Along a row the sums change by a constant,
    // so the quotients are stepped exactly instead of divided at every pixel.
    const int64_t stepX = d2d1_y * s2s0x + d0d2_y * s2s1x, stepY = d2d1_y * s2s0y + d0d2_y * s2s1y;
    const Quotient qStepX = Quotient::Of(stepX, area), qStepY = Quotient::Of(stepY, area);
    const int width = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; ++y) {
        // The pixels of this row inside all three edges: each edge's weight changes by a
        // constant along the row, so its bound is one division.
        int lo = 0, hi = width;  // [lo, hi) of the row's pixels, from r.x0
        const int rows[3] = {w0Row, w1Row, w2Row}, steps[3] = {d2d1_y, d0d2_y, d1d0_y}, bias[3] = {b0, b1, b2};
        for (int e = 0; e < 3 && lo < hi; ++e) {
            const int64_t w = int64_t(rows[e]) + bias[e], st = steps[e];  // inside: w + x * st >= 0
            if (st == 0) {
                if (w < 0) hi = lo;
            } else if (st > 0) {
                lo = int(std::max<int64_t>(lo, w >= 0 ? 0 : (-w + st - 1) / st));
            } else {
                hi = int(std::min<int64_t>(hi, w < 0 ? 0 : w / -st + 1));
            }
        }
        if (lo < hi) {
            const int64_t w0 = int64_t(w0Row) + int64_t(lo) * d2d1_y, w1 = int64_t(w1Row) + int64_t(lo) * d0d2_y;
            uint8_t* d = Row(t, y) + size_t(r.x0 + lo) * 4;
            if (img) {
                Quotient qx = Quotient::Of(w0 * s2s0x + w1 * s2s1x + s2ax, area);
                Quotient qy = Quotient::Of(w0 * s2s0y + w1 * s2s1y + s2ay, area);
                for (int x = lo; x < hi; ++x, d += 4) {
                    const size_t texel = size_t(qy.q) * size_t(img->width) + size_t(qx.q);
                    if (kept) {
                        if (kept->left[texel] != 255) BlendPixel(d, kept->p[texel], kept->left[texel]);
                    } else {
                        Tinted(d, img->rgba.data() + texel * 4, color, L);
                    }
                    qx.Add(qStepX, area);
                    qy.Add(qStepY, area);
                }
            } else {
                for (int x = lo; x < hi; ++x, d += 4) SameOrder(d, solid, L);
            }
        }
        w0Row += d1d2_x;
        w1Row += d2d0_x;
        w2Row += d0d1_x;
    }
}

// A quad as SDL's software renderer takes it: two triangles (0, 1, 2) and (0, 2, 3) that make
// an upright rectangle exactly become one rectangle copy (or fill); any others are drawn as
// triangles. With `overClear`, the quad is the first thing drawn over that clear colour, which
// is not filled yet: it is drawn with the clear in one pass where it can be (true), else
// nothing is drawn (false).
bool Quad(const Surface& t, const Image* img, const Vec2* xy, const Vec2* uv, const Rgba8& col, bool text,
          const Rgba8* overClear = nullptr) {
    for (int i = 0; i < 4; ++i)
        if (img && (uv[i].x < 0 || uv[i].y < 0 || uv[i].x > 1 || uv[i].y > 1)) return false;
    const int k[3] = {0, 2, 3};
    const float x0 = xy[k[0]].x, y0 = xy[k[0]].y, x1 = xy[k[1]].x, y1 = xy[k[1]].y, x2 = xy[k[2]].x, y2 = xy[k[2]].y;
    int A, B;
    if (x0 <= x1 && y0 <= y1)
        A = (x0 <= x2 && y0 <= y2) ? k[0] : k[2];
    else
        A = (x1 <= x2 && y1 <= y2) ? k[1] : k[2];
    if (x0 >= x1 && y0 >= y1)
        B = (x0 >= x2 && y0 >= y2) ? k[0] : k[2];
    else
        B = (x1 >= x2 && y1 >= y2) ? k[1] : k[2];
    const int C = (k[0] != A && k[0] != B) ? k[0] : (k[1] != A && k[1] != B) ? k[1] : k[2];
    const int prev[3] = {0, 1, 2};
    const int C2 = (prev[0] != A && prev[0] != B) ? prev[0] : (prev[1] != A && prev[1] != B) ? prev[1] : prev[2];
    auto rectangle = [&](int c) {
        const Vec2 a = xy[A], b = xy[B], p = xy[c];
        return (a.x == p.x && b.y == p.y) || (a.y == p.y && b.x == p.x);
    };
    if (rectangle(C) && rectangle(C2)) {
        const float dx = xy[A].x, dy = xy[A].y, dwf = xy[B].x - dx, dhf = xy[B].y - dy;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        if (img) {
            const int tw = img->width, th = img->height;
            sx = int(uv[A].x * float(tw));
            sy = int(uv[A].y * float(th));
            sw = int(uv[B].x * float(tw) - float(sx));
            sh = int(uv[B].y * float(th) - float(sy));
        }
        if (img && sw != 0 && sh != 0) {
            const bool flipX = sw < 0, flipY = sh < 0;
            if (flipX) sw = -sw, sx -= sw;
            if (flipY) sh = -sh, sy -= sh;
            IRect s{std::max(sx, 0), std::max(sy, 0), std::min(sx + sw, img->width), std::min(sy + sh, img->height)};
            if (s.empty()) return false;
            if (!flipX && !flipY) {
                // Left out when none of it meets the target.
                const float ax0 = std::max(dx, 0.f), ax1 = std::min(dx + dwf, float(t.width));
                const float ay0 = std::max(dy, 0.f), ay1 = std::min(dy + dhf, float(t.height));
                if (dwf <= 0 || dhf <= 0 || ax1 <= ax0 || ay1 <= ay0) return false;
            }
            const IRect d{int(dx), int(dy), int(dx) + int(dwf), int(dy) + int(dhf)};
            const bool scaled = (s.x1 - s.x0) != (d.x1 - d.x0) || (s.y1 - s.y0) != (d.y1 - d.y0);
            // Untinted pictures that land unstretched (or are stretched into a scratch copy
            // first: mirrored, or reaching past the target's edge) blend by the layouts' rules.
            Blend mode = Blend::Tinted;
            if (col.white()) {
                const bool outside = d.x0 < 0 || d.y0 < 0 || d.x1 > t.width || d.y1 > t.height;
                if (flipX || flipY)
                    mode = (scaled || text) ? Blend::OtherOrder : Blend::SameOrder;
                else if (!scaled || outside)
                    mode = text ? Blend::OtherOrder : Blend::SameOrder;
            }
            if (!overClear) {
                Copy(t, *img, s, d, col, flipX, flipY, mode);
            } else {
                if (mode != Blend::Tinted || t.plain) return false;
                CopyOverClear(t, *img, s, d, col, flipX, flipY, *overClear);
                return true;
            }
        } else if (overClear) {
            return false;
        } else if (dwf != 0 && dhf != 0) {
            const IRect d{int(dx), int(dy), int(dx) + std::max(int(dwf), 1), int(dy) + std::max(int(dhf), 1)};
            if (col.a == 255)
                Fill(t, d, col);
            else
                FillBlended(t, d, col);
        }
        return false;
    }
    if (overClear) return false;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(xy[i].x) < 1e6f && std::fabs(xy[i].y) < 1e6f)) return false;  // far beyond any target
    IPoint s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = img ? IPoint{int(uv[i].x * float(img->width)), int(uv[i].y * float(img->height))} : IPoint{0, 0};
        d[i] = {int(xy[i].x) * 2, int(xy[i].y) * 2};
    }
    Triangle(t, img, s[0], s[1], s[2], d[0], d[1], d[2], col);
    Triangle(t, img, s[0], s[2], s[3], d[0], d[2], d[3], col);
    return false;
}

IRect RectPixels(const DrawItem& item) { return Occlusion::Fills(item, Occlusion::Rounding::Truncated); }

void TextCorners(const DrawItem& item, const Image& pic, Vec2* corners) {
    const float x0 = item.corners[0].x, y0 = item.corners[0].y, x1 = item.corners[2].x, y1 = item.corners[2].y;
    const float w = float(pic.width), h = float(pic.height);
    const float x = item.align == TextAlign::Left ? x0 : item.align == TextAlign::Right ? x1 - w : (x0 + x1 - w) * 0.5f;
    const float y = (y0 + y1 - h) * 0.5f;
    corners[0] = {x, y};
    corners[1] = {x + w, y};
    corners[2] = {x + w, y + h};
    corners[3] = {x, y + h};
}

const Image* TextPictureOf(const DrawItem& item, const SoftwareCompositor::TextPicture& texts) {
    if (!texts || item.text.empty()) return nullptr;
    const Image* pic = texts(item.text, std::clamp(int(std::lround(item.fontPx)), 1, 1024));
    return pic && pic->width > 0 && pic->height > 0 ? pic : nullptr;
}

// Every pixel an item may change, with a pixel to spare for the renderer's rounding.
IRect Reach(const DrawItem& item, const SoftwareCompositor::TextPicture& texts, int width, int height) {
    Vec2 text[4];
    const Vec2* c = item.corners;
    if (item.kind == DrawItem::Kind::Text) {
        const Image* pic = TextPictureOf(item, texts);
        if (!pic) return {};
        TextCorners(item, *pic, text);
        c = text;
    }
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
    }
    const IRect screen{0, 0, width, height};
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return screen;
    auto px = [](float v, float lo, float hi) { return int(std::clamp(v, lo, hi)); };
    const float w = float(width) + 2, h = float(height) + 2;
    return Intersect(screen, {px(std::floor(x0) - 1, -2, w), px(std::floor(y0) - 1, -2, h),
                              px(std::ceil(x1) + 2, -2, w), px(std::ceil(y1) + 2, -2, h)});
}

// The first item drawn, when it is a tinted picture: drawn with the clear colour under it in
// one pass (true); else nothing is drawn.
bool FirstOverClear(const DrawItem& item, const Surface& t, const Rgba8& clear) {
    if (item.kind != DrawItem::Kind::Quad || !item.sprite || t.plain) return false;
    const Image* img = item.sprite->pixels();
    if (!img || img->width <= 0 || img->height <= 0 || img->rgba.size() != size_t(img->width) * size_t(img->height) * 4)
        return false;
    return Quad(t, img, item.corners, item.uv, ToRgba8(item.color), false, &clear);
}

}  // namespace

void SoftwareCompositor::DrawOne(const Engine::DrawItem& item, const void* surface, const TextPicture& texts) {
    const Surface& t = *static_cast<const Surface*>(surface);
    const Rgba8 col = ToRgba8(item.color);
    switch (item.kind) {
        case Engine::DrawItem::Kind::Rect:
            if (col.a == 0) return;
            if (col.a == 255)
                Fill(t, RectPixels(item), col);
            else
                FillBlended(t, RectPixels(item), col);
            return;
        case Engine::DrawItem::Kind::Quad: {
            const Image* img = item.sprite ? item.sprite->pixels() : nullptr;
            if (item.sprite && !img) return;
            if (img && (img->width <= 0 || img->height <= 0 ||
                        img->rgba.size() != size_t(img->width) * size_t(img->height) * 4))
                return;
            Quad(t, img, item.corners, item.uv, col, false);
            return;
        }
        case Engine::DrawItem::Kind::Text: {
            const Image* pic = TextPictureOf(item, texts);
            if (!pic) return;
            Vec2 corners[4];
            TextCorners(item, *pic, corners);
            const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            Quad(t, pic, corners, uv, col, true);
            return;
        }
    }
}

void SoftwareCompositor::Draw(const RenderList& list, const Target& t, const TextPicture& texts) {
    skipped_ = fromLayer_ = 0;
    if (!t.pixels || t.width <= 0 || t.height <= 0) return;
    SameIds(list);
    DrawIn(list, t, texts, PixelRect{0, 0, t.width, t.height});
}

void SoftwareCompositor::DrawPlain(const RenderList& list, const Target& t, const TextPicture& texts) {
    SoftwareCompositor plain;
    plain.plain_ = true;
    plain.Draw(list, t, texts);
}

void SoftwareCompositor::SameIds(const RenderList& list) {
    ids_.resize(list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i) ids_[i] = list.items[i].sprite ? list.items[i].sprite->id() : 0;
}

PixelRect SoftwareCompositor::DrawChanges(const RenderList& list, const Target& t, const TextPicture& texts) {
    skipped_ = fromLayer_ = 0;
    if (!t.pixels || t.width <= 0 || t.height <= 0) return {};
    const IRect screen{0, 0, t.width, t.height};
    const bool sameTarget = drawnBefore_ && layerW_ == t.width && layerH_ == t.height && layerOrder_ == t.order &&
                            layerClear_ == list.clear;
    // At rest nothing changed at all: told by one pass over the items.
    if (sameTarget && list.items.size() == last_.size() && SameItems(list.items, last_, lastIds_) == last_.size())
        return {};
    SameIds(list);
    if (!sameTarget) {
        DrawIn(list, t, texts, screen);
        return screen;
    }
    // A pixel outside every changed item's reach, before and now, meets the same items in the
    // same order: it shows what it showed.
    const size_t n = list.items.size(), m = std::max(n, last_.size());
    IRect changed;
    bool any = n != last_.size();
    for (size_t i = 0; i < m; ++i) {
        if (i < n && i < last_.size() && ids_[i] == lastIds_[i] && SameDrawing(list.items[i], last_[i])) continue;
        any = true;
        if (i < last_.size()) changed = Union(changed, Reach(last_[i], texts, t.width, t.height));
        if (i < n) changed = Union(changed, Reach(list.items[i], texts, t.width, t.height));
    }
    changed = changed.Clip(t.width, t.height);
    if (changed.empty()) {
        if (any) {  // changes that draw nothing (a text with no picture)
            last_.assign(list.items.begin(), list.items.end());
            lastIds_.swap(ids_);
        }
        return {};
    }
    // Most of the screen: drawn whole, which may keep a new background.
    const int64_t area = int64_t(changed.x1 - changed.x0) * (changed.y1 - changed.y0);
    if (area * 4 >= int64_t(t.width) * t.height * 3) changed = screen;
    DrawIn(list, t, texts, changed);
    return changed;
}

void SoftwareCompositor::DrawIn(const RenderList& list, const Target& target, const TextPicture& texts,
                                PixelRect clip) {
    Surface t;
    static_cast<Target&>(t) = target;
    t.clip = clip;
    t.plain = plain_;
    const bool whole = clip.x0 == 0 && clip.y0 == 0 && clip.x1 == t.width && clip.y1 == t.height;
    const size_t n = list.items.size();

    // Opaque rectangles hide what lies wholly under them (a closed wipe).
    occlusion_.Find(list, t.width, t.height, Occlusion::Rounding::Truncated);
    skipped_ = occlusion_.count();
    const IRect screen{0, 0, t.width, t.height};

    // The part of the list that has not changed since the last frame starts from the layer
    // kept then (the background: the clear colour and the glow, until the colour moves).
    // What the layer holds must not depend on anything after it: an item (or the clear)
    // left out under a cover later in the list ends it.
    size_t same = 0;
    const bool sameTarget = drawnBefore_ && layerW_ == t.width && layerH_ == t.height && layerOrder_ == t.order &&
                            layerClear_ == list.clear;
    if (sameTarget) same = SameItems(list.items, last_, lastIds_);
    for (bool cut = true; cut && same > 0;) {
        cut = false;
        if (occlusion_.clearHidden() && occlusion_.clearHiddenBy() >= same) same = 0;
        for (size_t i = 0; i < same; ++i)
            if (occlusion_.hidden(i) && occlusion_.hiddenBy(i) >= same) {
                same = i;
                cut = true;
                break;
            }
    }
    if (same < size_t(layerItems_)) layerItems_ = 0;
    size_t start = 0;
    const size_t rowBytes = size_t(t.width) * 4;
    if (sameTarget && layerItems_ > 0 && size_t(layerItems_) <= same) {
        const size_t from = size_t(clip.x0) * 4, bytes = size_t(clip.x1 - clip.x0) * 4;
        for (int y = clip.y0; y < clip.y1; ++y)
            std::memcpy(Row(t, y) + from, layer_.data() + size_t(y) * rowBytes + from, bytes);
        start = size_t(layerItems_);
        fromLayer_ = layerItems_;
    } else {
        const Rgba8 c = ToRgba8(list.clear), clear{c.r, c.g, c.b, 255};
        if (!occlusion_.clearHidden()) {
            if (n > 0 && !occlusion_.hidden(0) && FirstOverClear(list.items[0], t, clear))
                start = 1;
            else
                Fill(t, screen, clear);
        }
    }
    // A prefix that stayed the same two frames running is worth keeping.
    const bool keep = whole && sameTarget && same > 0 && int(same) == stablePrefix_ && int(same) != layerItems_;
    auto snapshot = [&] {
        layer_.resize(rowBytes * size_t(t.height));
        for (int y = 0; y < t.height; ++y) std::memcpy(layer_.data() + size_t(y) * rowBytes, Row(t, y), rowBytes);
        layerItems_ = int(same);
    };
    for (size_t i = start; i < n; ++i) {
        if (keep && i == same) snapshot();
        if (!occlusion_.hidden(i)) DrawOne(list.items[i], &t, texts);
    }
    if (keep && same == n) snapshot();  // nothing changed at all: the whole frame is kept
    if (!sameTarget) layerItems_ = 0;
    stablePrefix_ = int(same);
    layerW_ = t.width;
    layerH_ = t.height;
    layerOrder_ = t.order;
    layerClear_ = list.clear;
    drawnBefore_ = true;
    last_.assign(list.items.begin(), list.items.end());
    lastIds_.swap(ids_);
}

}  // namespace Corvala::Engine
