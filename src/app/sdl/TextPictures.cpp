/*
 * Draws each text in white with SDL_ttf, copies the result into an Image and hands out that cached
 * picture while it stays in use. Get looks a text up by size and wording, and on a miss takes a
 * font from FontOfSize and converts the surface it renders. Get stamps entries with the frame
 * count that EndFrame advances, and EndFrame drops old entries by that stamp. An empty fontPath_
 * is the shared off switch: Get then returns null at once.
 */
#include "app/sdl/TextPictures.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/sdl/SdlRenderBackend.h"
#include "engine/core/Log.h"

namespace Corvala::Skerrit::App {

namespace {

constexpr uint64_t kUnusedFrames = 300;  // about five seconds at 60 frames a second
constexpr int kMaxFontSizes = 16;

}  // namespace

TextPictures::TextPictures(const std::string& fontPath) : fontPath_(FindFont(fontPath)) {
    if (fontPath_.empty()) {
        Engine::Log::Warning(
            "no font found (DejaVu Sans under $XDG_DATA_DIRS/fonts/truetype/dejavu, or --font): texts are not drawn");
    } else if (TTF_Init() == 0) {  // counted: pairs with the TTF_Quit below
        ttfReady_ = true;
    } else {
        Engine::Log::Warning(std::string("SDL_ttf cannot start (") + TTF_GetError() + "): texts are not drawn");
        fontPath_.clear();
    }
}

TextPictures::~TextPictures() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (ttfReady_) TTF_Quit();
}

TTF_Font* FontOfSize(std::map<int, TTF_Font*>& fonts, std::string& path, int px, bool& closedAll) {
    closedAll = false;
    if (auto it = fonts.find(px); it != fonts.end()) return it->second;
    // Reached only for a size not yet open: the 17th distinct size closes the 16 held, and the map
    // starts again with one.
    if (int(fonts.size()) >= kMaxFontSizes) {
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        fonts.clear();
        closedAll = true;
    }
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (!f) {
        Engine::Log::Warning("font " + path + " cannot be opened (" + TTF_GetError() + "): texts are not drawn");
        path.clear();
        return nullptr;
    }
    fonts[px] = f;
    return f;
}

const Engine::Image* TextPictures::Get(const std::string& text, int px) {
    if (fontPath_.empty() || text.empty()) return nullptr;
    thread_local std::string key;
    // The size ends at the first space, so keys cannot clash: size 1 with "2 x" gives "1 2 x",
    // size 12 with "x" gives "12 x".
    key = std::to_string(px);
    key += ' ';
    key += text;
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.image.get();
    }
    Entry e;
    e.lastUsed = frame_;
    bool closedAll = false;
    TTF_Font* font = FontOfSize(fonts_, fontPath_, px, closedAll);
    if (closedAll) texts_.clear();
    if (font) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            if (s->format->BytesPerPixel == 4 && SDL_LockSurface(s) == 0) {
                auto img = std::make_unique<Engine::Image>(s->w, s->h);
                const SDL_PixelFormat* f = s->format;
                for (int y = 0; y < s->h; ++y) {
                    // Rows are stepped by pitch, in bytes, because a surface may pad its rows
                    // beyond w * 4.
                    const Uint32* row =
                        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
                    for (int x = 0; x < s->w; ++x)
                        SDL_GetRGBA(row[x], f, img->At(x, y), img->At(x, y) + 1, img->At(x, y) + 2, img->At(x, y) + 3);
                }
                SDL_UnlockSurface(s);
                e.image = std::move(img);
            }
            SDL_FreeSurface(s);
        }
    }
    // A failed drawing is stored too, as a null image, so it is not tried again every frame.
    return texts_.emplace(key, std::move(e)).first->second.image.get();
}

void TextPictures::EndFrame() {
    // Sweeps on every 60th frame only: an entry last used at frame 0 survives the sweep at 300 and
    // goes at 360.
    if (++frame_ % 60 != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();)
        if (frame_ - it->second.lastUsed > kUnusedFrames)
            it = texts_.erase(it);
        else
            ++it;
}

}  // namespace Corvala::Skerrit::App
