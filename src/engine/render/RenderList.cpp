#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/render/Sprite.h"

namespace Corvala::Engine {

namespace {

// A quarter turn through a quaternion leaves corners a hair off the axes.
constexpr float kAxisSlack = 0.05f;  // pixels

// The part [lo, hi] of [0, 1] where x0 + s * d lies in [a, b] (d is not 0).
void Range(float x0, float d, float a, float b, float& lo, float& hi) {
    float s0 = (a - x0) / d, s1 = (b - x0) / d;
    if (s0 > s1) std::swap(s0, s1);
    lo = std::max(0.f, s0);
    hi = std::min(1.f, s1);
}

// Moves the low (or high) end s of a kept range outward to the nearest whole step of a
// measure running u0 + s * du, counted in steps of 1 / count.
float SnapOut(float s, bool low, double u0, double du, double count) {
    if (!(count > 0) || du == 0) return s;
    const double u = (u0 + double(s) * du) * count;
    const bool outwardGrows = low ? du < 0 : du > 0;  // does moving outward raise u?
    const double edge = outwardGrows ? std::ceil(u - 1e-4) : std::floor(u + 1e-4);
    const double snapped = (edge / count - u0) / du;
    return low ? float(std::clamp(std::min(snapped, double(s)), 0.0, 1.0))
               : float(std::clamp(std::max(snapped, double(s)), 0.0, 1.0));
}

// Snaps an end of the range of one parameter: onto a texel edge of the picture when uv runs
// along one of its axes; for a solid quad, a whole number of pixels from the side it cuts,
// so that renderers that round a rectangle's corner and size to pixels apart still draw the
// sides in view where they were.
float Snap(float s, bool low, Vec2 uv0, Vec2 d, float lengthPx, int texW, int texH) {
    if (texW <= 0 && texH <= 0) return SnapOut(s, low, low ? 0 : -1, 1, lengthPx);
    if (d.x != 0 && d.y == 0) return SnapOut(s, low, uv0.x, d.x, texW);
    if (d.y != 0 && d.x == 0) return SnapOut(s, low, uv0.y, d.y, texH);
    return s;
}

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

enum class Axes { None, SAlongX, SAlongY };

// How a quad's parallelogram, corner(s, t) = c0 + s * e1 + t * e2, lies on the axes.
Axes AxesOf(const Vec2* c) {
    const Vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    const Vec2 far = c[0] + e1 + e2;
    if (std::fabs(far.x - c[2].x) > kAxisSlack || std::fabs(far.y - c[2].y) > kAxisSlack) return Axes::None;
    if (std::fabs(e1.y) <= kAxisSlack && std::fabs(e2.x) <= kAxisSlack && e1.x != 0 && e2.y != 0) return Axes::SAlongX;
    if (std::fabs(e1.x) <= kAxisSlack && std::fabs(e2.y) <= kAxisSlack && e1.y != 0 && e2.x != 0) return Axes::SAlongY;
    return Axes::None;
}

}  // namespace

bool IsAxisAligned(const DrawItem& q) { return AxesOf(q.corners) != Axes::None; }

bool SolidColor(const Image& img, Color& out) {
    const size_t n = size_t(img.width) * size_t(img.height);
    if (img.width <= 0 || img.height <= 0 || n > 64 || img.rgba.size() != n * 4) return false;
    const uint8_t* p = img.rgba.data();
    for (size_t i = 1; i < n; ++i)
        if (p[4 * i] != p[0] || p[4 * i + 1] != p[1] || p[4 * i + 2] != p[2] || p[4 * i + 3] != p[3]) return false;
    out = {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    return true;
}

bool ClipQuad(DrawItem& q, const Rect2& view, float margin, int texW, int texH) {
    Vec2 lo = q.corners[0], hi = q.corners[0];
    for (const Vec2& c : q.corners) {
        if (!Finite(c)) return false;  // nothing sensible to draw
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    if (hi.x <= view.min.x || lo.x >= view.max.x || hi.y <= view.min.y || lo.y >= view.max.y) return false;
    const Rect2 keep{{view.min.x - margin, view.min.y - margin}, {view.max.x + margin, view.max.y + margin}};
    if (lo.x >= keep.min.x && hi.x <= keep.max.x && lo.y >= keep.min.y && hi.y <= keep.max.y) return true;

    // A parallelogram: corner(s, t) = c0 + s * e1 + t * e2, corners 0..3 at (0,0) (1,0) (1,1) (0,1).
    const Vec2 c[4] = {q.corners[0], q.corners[1], q.corners[2], q.corners[3]};
    const Vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    float s0 = 0, s1 = 0, t0 = 0, t1 = 0;  // set by Range below; g++ cannot see that
    switch (AxesOf(c)) {
        case Axes::SAlongX:
            Range(c[0].x, e1.x, keep.min.x, keep.max.x, s0, s1);
            Range(c[0].y, e2.y, keep.min.y, keep.max.y, t0, t1);
            break;
        case Axes::SAlongY:
            Range(c[0].y, e1.y, keep.min.y, keep.max.y, s0, s1);
            Range(c[0].x, e2.x, keep.min.x, keep.max.x, t0, t1);
            break;
        case Axes::None: return true;  // turned: drawn whole (the triangle path does not allocate its bounds)
    }
    if (!(s0 < s1) || !(t0 < t1)) return false;

    const Vec2 uv[4] = {q.uv[0], q.uv[1], q.uv[2], q.uv[3]};
    const Vec2 du = uv[1] - uv[0], dv = uv[3] - uv[0];
    const float l1 = e1.Length(), l2 = e2.Length();
    s0 = Snap(s0, true, uv[0], du, l1, texW, texH);
    s1 = Snap(s1, false, uv[0], du, l1, texW, texH);
    t0 = Snap(t0, true, uv[0], dv, l2, texW, texH);
    t1 = Snap(t1, false, uv[0], dv, l2, texW, texH);

    // Unclipped corners keep their exact values.
    auto corner = [](float s, float t) {
        return s == 0 ? (t == 0 ? 0 : t == 1 ? 3 : -1) : s == 1 ? (t == 0 ? 1 : t == 1 ? 2 : -1) : -1;
    };
    auto point = [&](float s, float t) {
        int k = corner(s, t);
        return k >= 0 ? c[k] : c[0] + e1 * s + e2 * t;
    };
    auto texel = [&](float s, float t) {
        int k = corner(s, t);
        return k >= 0 ? uv[k] : uv[0] + du * s + dv * t;
    };
    const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i) {
        q.corners[i] = point(ss[i], ts[i]);
        q.uv[i] = texel(ss[i], ts[i]);
    }
    return true;
}

PixelRect PixelRect::Clip(int w, int h) const {
    return {std::max(x0, 0), std::max(y0, 0), std::min(x1, w), std::min(y1, h)};
}

namespace {

// Far beyond any target, and safe to turn into an int.
float Tame(float v) { return std::isfinite(v) ? std::clamp(v, -1e8f, 1e8f) : (v > 0 ? 1e8f : -1e8f); }

void Bounds(const DrawItem& item, Vec2& lo, Vec2& hi) {
    lo = hi = item.corners[0];
    for (const Vec2& c : item.corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    lo = {Tame(lo.x), Tame(lo.y)};
    hi = {Tame(hi.x), Tame(hi.y)};
}

// Every pixel an item may touch: for a text, anywhere (its picture's size is not known here).
PixelRect Reach(const DrawItem& item) {
    if (item.kind == DrawItem::Kind::Text) return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    Vec2 lo, hi;
    Bounds(item, lo, hi);
    return {int(std::floor(lo.x)) - 1, int(std::floor(lo.y)) - 1, int(std::ceil(hi.x)) + 1, int(std::ceil(hi.y)) + 1};
}

}  // namespace

PixelRect Occlusion::Fills(const DrawItem& rect, Rounding rounding) {
    Vec2 lo, hi;
    Bounds(rect, lo, hi);
    if (rounding == Rounding::Inside)
        return {int(std::ceil(lo.x)), int(std::ceil(lo.y)), int(std::floor(hi.x)), int(std::floor(hi.y))};
    const int x = int(lo.x), y = int(lo.y);
    return {x, y, x + std::max(int(hi.x - lo.x), 1), y + std::max(int(hi.y - lo.y), 1)};
}

void Occlusion::Find(const RenderList& list, int width, int height, Rounding rounding) {
    const size_t n = list.items.size();
    hidden_.assign(n, 0);
    hiddenBy_.assign(n, 0);
    cover_.clear();
    count_ = 0;
    for (size_t i = n; i-- > 0;) {
        const DrawItem& item = list.items[i];
        const bool rect = item.kind == DrawItem::Kind::Rect;
        // A rectangle's own pixels are known exactly only under truncation.
        const bool exact = rect && rounding == Rounding::Truncated;
        const PixelRect reach = (exact ? Fills(item, rounding) : Reach(item)).Clip(width, height);
        for (const Cover& c : cover_)
            if (c.r.Contains(reach)) {
                hidden_[i] = 1;
                hiddenBy_[i] = c.last;
                ++count_;
                break;
            }
        if (hidden_[i] || !rect || !(std::min(item.color.a, 1.f) * 255.f >= 254.5f)) continue;  // opaque once in bytes
        const PixelRect r = Fills(item, rounding).Clip(width, height);
        if (r.empty()) continue;
        for (Cover& c : cover_) {
            // Side by side with the same rows, or one above the other with the same columns.
            if (c.r.y0 == r.y0 && c.r.y1 == r.y1 && (c.r.x1 == r.x0 || r.x1 == c.r.x0))
                c.r = {std::min(c.r.x0, r.x0), c.r.y0, std::max(c.r.x1, r.x1), c.r.y1};
            else if (c.r.x0 == r.x0 && c.r.x1 == r.x1 && (c.r.y1 == r.y0 || r.y1 == c.r.y0))
                c.r = {c.r.x0, std::min(c.r.y0, r.y0), c.r.x1, std::max(c.r.y1, r.y1)};
        }
        cover_.push_back({r, i});
    }
    clearHidden_ = false;
    clearHiddenBy_ = 0;
    const PixelRect screen{0, 0, width, height};
    for (const Cover& c : cover_)
        if (c.r.Contains(screen) && (!clearHidden_ || c.last < clearHiddenBy_)) {
            clearHidden_ = true;
            clearHiddenBy_ = c.last;
        }
}

namespace {

// The bytes of an item from its sprite to its alignment: all it draws but its text.
constexpr size_t kPlainBytes = offsetof(DrawItem, align) + sizeof(TextAlign);
static_assert(std::is_standard_layout_v<DrawItem> && offsetof(DrawItem, sprite) == 0 &&
                  kPlainBytes == sizeof(const Sprite*) + 8 * sizeof(Vec2) + sizeof(Color) + sizeof(float) +
                                     sizeof(DrawItem::Kind) + sizeof(TextAlign),
              "no padding among the bytes compared: it would hold whatever was there");

// The same bits draw the same pixels (a zero of the other sign only draws again). Sixteen
// bytes at a time, folded together with no branch: a call to memcmp costs more than the
// comparing for so few bytes.
using Bytes16 = uint64_t __attribute__((vector_size(16)));
constexpr size_t kBlocks = kPlainBytes / 16, kWords = kPlainBytes % 16 / 4;  // a 32-bit build has no words
static_assert(kPlainBytes % 4 == 0);

template <size_t... K>
inline Bytes16 Diff16(const unsigned char* p, const unsigned char* q, std::index_sequence<K...>) {
    Bytes16 x[sizeof...(K)], y[sizeof...(K)];
    ((std::memcpy(&x[K], p + K * 16, 16), std::memcpy(&y[K], q + K * 16, 16)), ...);
    return ((x[K] ^ y[K]) | ...);
}

template <size_t... K>
inline uint32_t Diff4(const unsigned char* p, const unsigned char* q, std::index_sequence<K...>) {
    uint32_t x[sizeof...(K) + 1] = {}, y[sizeof...(K) + 1] = {};
    ((std::memcpy(&x[K], p + K * 4, 4), std::memcpy(&y[K], q + K * 4, 4)), ...);
    return (0u | ... | (x[K] ^ y[K]));
}

inline bool SamePlain(const DrawItem& a, const DrawItem& b) {
    const auto* p = reinterpret_cast<const unsigned char*>(&a);
    const auto* q = reinterpret_cast<const unsigned char*>(&b);
    const Bytes16 d = Diff16(p, q, std::make_index_sequence<kBlocks>{});
    const uint32_t w = Diff4(p + kBlocks * 16, q + kBlocks * 16, std::make_index_sequence<kWords>{});
    return ((d[0] | d[1]) | w) == 0;
}

// Labels are short: whole words, the last one overlapping the one before, cost less than the
// call that string comparison makes.
template <class Word>
inline bool SameWordAt(const char* p, const char* q, size_t i) {
    Word x, y;
    std::memcpy(&x, p + i, sizeof(Word));
    std::memcpy(&y, q + i, sizeof(Word));
    return x == y;
}

inline bool SameChars(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!SameWordAt<uint64_t>(p, q, i)) return false;
        return SameWordAt<uint64_t>(p, q, n - 8);
    }
    if (n >= 4) return SameWordAt<uint32_t>(p, q, 0) && SameWordAt<uint32_t>(p, q, n - 4);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

inline bool SameText(const DrawItem& a, const DrawItem& b) {
    return a.kind != DrawItem::Kind::Text || SameChars(a.text, b.text);
}

}  // namespace

bool SameDrawing(const DrawItem& a, const DrawItem& b) { return SamePlain(a, b) && SameText(a, b); }

size_t SameItems(const std::vector<DrawItem>& now, const std::vector<DrawItem>& last,
                 const std::vector<uint64_t>& lastIds) {
    const size_t n = std::min({now.size(), last.size(), lastIds.size()});
    size_t i = 0;
    for (; i < n; ++i) {
        const DrawItem& d = now[i];
        if (!SamePlain(d, last[i]) || (d.sprite ? d.sprite->id() : 0) != lastIds[i] || !SameText(d, last[i])) break;
    }
    return i;
}

bool RepeatedFrame::Repeats(const RenderList& list) {
    bool same = known_ && width_ == list.width && height_ == list.height && clear_ == list.clear &&
                items_.size() == list.items.size() && SameItems(list.items, items_, ids_) == items_.size();
    if (same) return true;
    known_ = true;
    width_ = list.width;
    height_ = list.height;
    clear_ = list.clear;
    items_.assign(list.items.begin(), list.items.end());
    ids_.resize(list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i) ids_[i] = list.items[i].sprite ? list.items[i].sprite->id() : 0;
    return false;
}

}  // namespace Corvala::Engine
