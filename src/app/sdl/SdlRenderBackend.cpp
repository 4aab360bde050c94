/*
 * Draws render lists through an SDL_Renderer, one Submit a frame, keeping the textures of pictures
 * and strings between frames. Submit finds the covered items first, then draws the others in list
 * order. A picture gets a place on a shared page or a texture of its own, and a string is rendered
 * once per size and text. Each lookup stamps the entry with the frame number, and Sweep drops
 * entries by that stamp or when their sprite is gone. The textures belong to the renderer, so this
 * object must be destroyed before it.
 */
#include "app/sdl/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/sdl/TextPictures.h"
#include "engine/core/Log.h"

namespace Corvala::Skerrit::App {

using Engine::DrawItem;
using Engine::Image;

namespace {

constexpr uint64_t kUnusedFrames = 300;  // about five seconds at 60 frames a second
// Caps the textures made for hidden items in one frame, spreading the cost of a screen about to be
// uncovered.
constexpr int kMadeAheadPerFrame = 4;
constexpr int kPageSize = 256;      // texels a side: 256 KB a page, about what the small pictures shown at once need
constexpr int kSmallPicture = 128;  // texels a side at most, to go on a page

bool Readable(const std::string& path) { return !path.empty() && std::ifstream(path, std::ios::binary).good(); }

// Channels outside 0 to 1 are clamped, then rounded to the nearest step: 0.5 gives 127.5 and so
// 128.
SDL_Color ToSdl(Engine::Color c) {
    auto ch = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Corners must go round the quad in order, as it is split into triangles 0-1-2 and 0-2-3 along one
// diagonal. The colour multiplies the texels, or fills the quad when `tex` is null.
void Geometry(SDL_Renderer* r, SDL_Texture* tex, const Engine::Vec2* corners, const Engine::Vec2* uv,
              Engine::Color color) {
    SDL_Color col = ToSdl(color);
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = {corners[i].x, corners[i].y};
        v[i].color = col;
        v[i].tex_coord = {uv[i].x, uv[i].y};
    }
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, tex, v, 4, kIdx, 6);
}

}  // namespace

std::string FindFont(const std::string& preferred) {
    if (!preferred.empty()) {
        if (Readable(preferred)) return preferred;
        Engine::Log::Warning("font " + preferred + " cannot be read; looking for DejaVu Sans instead");
    }
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
    std::vector<std::string> list;
    // Empty entries are skipped, so d.back() below has a character to read: "/a::/b" gives "/a"
    // and "/b". With no colon left, start becomes size + 1 and the loop ends.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start) list.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    // The file is the outer loop: the bold face in the last folder wins over the regular one in
    // the first.
    for (const char* file : {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"})
        for (auto& d : list) {
            std::string p = d + (d.back() == '/' ? "" : "/") + "fonts/truetype/dejavu/" + file;
            if (Readable(p)) return p;
        }
    return {};
}

// The size is mixed in so that one text at two sizes does not land on the same hash.
size_t SdlRenderBackend::TextHash::operator()(const TextKeyView& k) const {
    return std::hash<std::string_view>{}(k.text) ^ (size_t(k.px) * 0x9e3779b97f4a7c15ull);
}

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, const std::string& fontPath, bool atlas)
    : renderer_(renderer), fontPath_(FindFont(fontPath)), atlas_(atlas) {
    if (!fontPath_.empty()) {
        if (TTF_Init() == 0) {  // counted: pairs with the TTF_Quit below
            ttfReady_ = true;
        } else {
            Engine::Log::Warning(std::string("SDL_ttf cannot start (") + TTF_GetError() + "): texts are not drawn");
            // An empty path is the sign by which TextFor draws no texts, so no font is opened
            // without SDL_ttf running.
            fontPath_.clear();
        }
    } else {
        Engine::Log::Warning(
            "no font found (DejaVu Sans under $XDG_DATA_DIRS/fonts/truetype/dejavu, or --font): texts are not drawn");
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // SDL's software renderer scales a blended picture smoothly only by way of a scratch
    // surface the size of where it lands, every draw: it samples the nearest texel instead,
    // as screenshots always have.
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SdlRenderBackend::~SdlRenderBackend() {
    // Fonts must be closed before TTF_Quit, and the textures go while the renderer is still there.
    Forget();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (ttfReady_) TTF_Quit();
}

namespace {

// A picture drawn smaller than its texels, filtered, mixes texels whose weights a page's uv
// (rounded at the page's size, not the picture's) can move by a step: at sharp edges (the
// spikes' tips) two steps of a channel. Those keep textures of their own.
bool DrawnAtLeastLifeSize(const DrawItem& item, const Image& img) {
    const Engine::Vec2 across = item.corners[1] - item.corners[0], down = item.corners[3] - item.corners[0];
    const Engine::Vec2 du = item.uv[1] - item.uv[0], dv = item.uv[3] - item.uv[0];
    // Counts the texels the uv span covers, not the whole picture: half of a 64-texel width is 32.
    // Half a pixel of slack is allowed, so 64 texels drawn 63.5 wide still pass and 63 wide do
    // not.
    const float texelsAcross = std::hypot(du.x * float(img.width), du.y * float(img.height));
    const float texelsDown = std::hypot(dv.x * float(img.width), dv.y * float(img.height));
    return across.Length() >= texelsAcross - 0.5f && down.Length() >= texelsDown - 0.5f;
}

}  // namespace

bool SdlRenderBackend::PlaceOnPage(const Image& img, ImageTex& e) {
    // SDL's software renderer samples the nearest texel of the uv as given: pages would move
    // its rounding, and it keeps no texture memory to save.
    if (!atlas_ || software_ || img.width > kSmallPicture || img.height > kSmallPicture) return false;
    // The first page with room takes the picture, and Add fills in e.place. A new page is made
    // only when none has room.
    size_t i = 0;
    while (i < pages_.size() && !pages_[i].packer.Add(img.width, img.height, e.place)) ++i;
    if (i == pages_.size()) {
        Page p{SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize),
               Engine::AtlasPage(kPageSize), 0};
        if (!p.tex || !p.packer.Add(img.width, img.height, e.place)) {
            if (p.tex) SDL_DestroyTexture(p.tex);
            return false;
        }
        SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
        pages_.push_back(std::move(p));
    }
    // The border gives filtering something to read past the picture's edge other than a neighbour.
    // The place is that of the picture inside its border, so the upload starts b texels further up
    // and left.
    const Image bordered = Engine::AtlasPage::Bordered(img);
    constexpr int b = Engine::AtlasPage::kBorder;
    const SDL_Rect at{e.place.x - b, e.place.y - b, bordered.width, bordered.height};
    SDL_UpdateTexture(pages_[i].tex, &at, bordered.rgba.data(), bordered.width * 4);
    e.tex = pages_[i].tex;
    // Kept as an index because pages_ may move its elements as it grows. Pages are removed only by
    // Forget, together with the entries that point at them, so the index stays good.
    e.page = int(i);
    ++pages_[i].live;
    return true;
}

// Releases the texture or the place on a page but leaves the entry in images_, which the caller
// must erase. An emptied page keeps its texture for the next pictures.
void SdlRenderBackend::Drop(ImageTex& e) {
    if (e.page < 0) {
        SDL_DestroyTexture(e.tex);
        return;
    }
    // A page is filled again only once every picture on it is gone.
    Page& p = pages_[size_t(e.page)];
    if (--p.live == 0) p.packer.Clear();
}

// With `make` false this only looks, yet a find is still stamped as used, which keeps the textures
// of hidden items from ageing out. The pointer is for use at once, as Sweep and Forget erase
// entries.
const SdlRenderBackend::ImageTex* SdlRenderBackend::TextureFor(const DrawItem& item, bool make) {
    auto it = images_.find(item.sprite->id());
    if (it == images_.end()) {
        if (!make) return nullptr;
        const Image* img = item.sprite->pixels();
        // The bytes must match the size exactly, 400 for 10 x 10, since the upload reads that many
        // whatever the buffer holds.
        if (!img || img->width <= 0 || img->height <= 0 ||
            img->rgba.size() != size_t(img->width) * size_t(img->height) * 4)
            return nullptr;
        ImageTex e;
        // Decided by the size at the first draw and kept for the life of the entry, even if the
        // picture is drawn smaller later.
        if (!(DrawnAtLeastLifeSize(item, *img) && PlaceOnPage(*img, e))) {
            e.tex =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img->width, img->height);
            if (!e.tex) return nullptr;
            SDL_UpdateTexture(e.tex, nullptr, img->rgba.data(), img->width * 4);
            SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
            if (software_) SDL_SetTextureScaleMode(e.tex, SDL_ScaleModeNearest);
        }
        // A sprite not owned by a shared_ptr gives a weak pointer that is expired from the start.
        // `shared` records this, so that Sweep does not take such a sprite for one that has died.
        e.sprite = item.sprite->weak_from_this();
        e.shared = !e.sprite.expired();
        // SDL's software renderer is only a reference for the compositor: it keeps the pixels.
        e.pixelsLetGo = pixelsMayGo_ && !software_ && e.shared && item.sprite->LetPixelsGo();
        it = images_.emplace(item.sprite->id(), std::move(e)).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// Fills the upright box around the four corners, whatever their order; a turned rectangle is drawn
// as its bounding box.
void SdlRenderBackend::DrawRect(const DrawItem& item) {
    Engine::Vec2 lo = item.corners[0], hi = item.corners[0];
    for (const Engine::Vec2& c : item.corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    SDL_Color c = ToSdl(item.color);
    // Tested after rounding, so a faint alpha such as 0.001 (0.255 of a step) draws nothing
    // either.
    if (c.a == 0) return;
    // Opaque fills replace what is there: the same pixels as blending at full alpha, at the
    // speed of a plain fill.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    SDL_RenderFillRectF(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);  // untextured quads blend
}

void SdlRenderBackend::DrawQuad(const DrawItem& item) {
    if (!item.sprite) {
        Geometry(renderer_, nullptr, item.corners, item.uv, item.color);
        return;
    }
    const ImageTex* t = TextureFor(item);
    if (!t) return;
    if (t->page < 0) {
        Geometry(renderer_, t->tex, item.corners, item.uv, item.color);
        return;
    }
    // The item's uv run over the picture alone; on a page they are mapped to the part of it the
    // picture takes.
    const Engine::AtlasPage& page = pages_[size_t(t->page)].packer;
    Engine::Vec2 uv[4];
    for (int i = 0; i < 4; ++i) uv[i] = page.Uv(t->place, item.uv[i]);
    Geometry(renderer_, t->tex, item.corners, uv, item.color);
}

// Opening one size may close the other fonts, and then every string texture is destroyed too. A
// TextTex pointer from before the call may therefore dangle; TextFor calls this before it adds its
// own entry.
TTF_Font* SdlRenderBackend::FontFor(int px) {
    bool closedAll = false;
    TTF_Font* f = FontOfSize(fonts_, fontPath_, px, closedAll);
    if (closedAll) {  // their strings go with them
        for (auto& [k, t] : texts_) SDL_DestroyTexture(t.tex);
        texts_.clear();
    }
    return f;
}

SdlRenderBackend::TextTex* SdlRenderBackend::TextFor(const DrawItem& item, bool make) {
    if (fontPath_.empty() || item.text.empty()) return nullptr;
    // Sizes are rounded to whole pixels, so 15.6 and 16.4 share the entry for 16.
    int px = std::clamp(int(std::lround(item.fontPx)), 1, 1024);
    auto it = texts_.find(TextKeyView{px, item.text});
    if (it == texts_.end()) {
        if (!make) return nullptr;
        TTF_Font* font = FontFor(px);
        if (!font) return nullptr;
        // Rendered in white so that the vertex colour tints it at drawing: one texture serves a
        // string in every colour.
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, item.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) return nullptr;
        TextTex t;
        t.tex = SDL_CreateTextureFromSurface(renderer_, s);
        t.w = s->w;
        t.h = s->h;
        SDL_FreeSurface(s);
        if (!t.tex) return nullptr;
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        if (software_) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeNearest);
        it = texts_.emplace(TextKey{px, item.text}, t).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// The string keeps its own size and is placed in the box between corners 0 and 2, always centred
// in height. Centred between x 100 and 300, a string 80 wide starts at 160; one 240 wide starts at
// 80 and overhangs both sides by 20.
void SdlRenderBackend::DrawText(const DrawItem& item) {
    TextTex* found = TextFor(item, true);
    if (!found) return;
    const TextTex& t = *found;
    float x0 = item.corners[0].x, y0 = item.corners[0].y, x1 = item.corners[2].x, y1 = item.corners[2].y;
    float w = float(t.w), h = float(t.h);
    float x = item.align == Engine::TextAlign::Left    ? x0
              : item.align == Engine::TextAlign::Right ? x1 - w
                                                       : (x0 + x1 - w) * 0.5f;
    float y = (y0 + y1 - h) * 0.5f;
    const Engine::Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const Engine::Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Geometry(renderer_, t.tex, corners, uv, item.color);
}

// Allowing it also goes over the pictures already uploaded; disallowing it affects only those made
// later. The lock keeps each sprite alive during the call and yields nothing for sprites that are
// gone or not shared.
void SdlRenderBackend::SetPixelsMayGo(bool mayGo) {
    pixelsMayGo_ = mayGo;
    if (!mayGo || software_) return;
    for (auto& [k, t] : images_)
        if (!t.pixelsLetGo)
            if (auto s = t.sprite.lock()) t.pixelsLetGo = s->LetPixelsGo();
}

void SdlRenderBackend::Forget() {
    // Pictures on a page share its texture, which is destroyed once with the page below. The fonts
    // stay open, so strings can be rendered again.
    for (auto& [k, t] : images_)
        if (t.page < 0) SDL_DestroyTexture(t.tex);
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.tex);
    for (Page& p : pages_) SDL_DestroyTexture(p.tex);
    images_.clear();
    texts_.clear();
    pages_.clear();
}

// A picture goes once its shared sprite has died, or when it is long unused and its pixels were
// not let go, as it may have to be made from them again. Strings go by age alone. With a sweep
// every 60 frames, something last used in frame 100 is still there after frame 360 (260 unused)
// and goes at 420 (320 unused).
void SdlRenderBackend::Sweep() {
    for (auto it = images_.begin(); it != images_.end();)
        if ((it->second.shared && it->second.sprite.expired()) ||
            (!it->second.pixelsLetGo && frame_ - it->second.lastUsed > kUnusedFrames)) {
            // Has to come before the erase: it reads the page index from the entry.
            Drop(it->second);
            it = images_.erase(it);
        } else {
            ++it;
        }
    for (auto it = texts_.begin(); it != texts_.end();)
        if (frame_ - it->second.lastUsed > kUnusedFrames) {
            SDL_DestroyTexture(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
}

void SdlRenderBackend::Submit(const Engine::RenderList& list) {
    // Counted up before any lookup, so that what this frame uses carries its number and the sweep
    // at the end cannot drop it for age.
    ++frame_;
    SDL_Color c = ToSdl(list.clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
    occlusion_.Find(list, list.width, list.height,
                    software_ ? Engine::Occlusion::Rounding::Truncated : Engine::Occlusion::Rounding::Inside);
    int ahead = frame_ > 1 ? kMadeAheadPerFrame : 0;  // the first frame makes only what it shows
    for (size_t i = 0; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        if (occlusion_.hidden(i)) {
            // Shown once the wipe opens: kept, or made ahead so that no one frame makes them all.
            if (item.kind == DrawItem::Kind::Text) {
                // The first call only looks, and costs nothing from the allowance when the string
                // is already there. A texture is made while some allowance is left, and only a
                // success uses it up.
                if (!TextFor(item, false) && ahead > 0 && TextFor(item, true)) --ahead;
            } else if (item.sprite && !TextureFor(item, false) && ahead > 0 && TextureFor(item)) {
                --ahead;
            }
            continue;
        }
        switch (item.kind) {
            case DrawItem::Kind::Quad: DrawQuad(item); break;
            case DrawItem::Kind::Rect: DrawRect(item); break;
            case DrawItem::Kind::Text: DrawText(item); break;
        }
    }
    if (frame_ % 60 == 0) Sweep();
}

}  // namespace Corvala::Skerrit::App
