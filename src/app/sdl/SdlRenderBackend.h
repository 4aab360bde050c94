// Draws render lists with an SDL_Renderer (a window's, or a software one over a surface):
// quads with SDL_RenderGeometry tinted by vertex colour, rectangles as fills, texts with
// SDL_ttf.
// Textures are made on first use; on a GPU small pictures share atlas pages (fewer textures
// to switch between, less room lost to rounding), drawn with their uv moved onto the page. On a GPU the picture's own
// pixels are let go once its texture holds them (a sprite that can draw them again): such a texture stays while its
// sprite lives; others, and texts, are dropped after a few seconds unused. What lies wholly
// under opaque rectangles drawn after it (a closed wipe) is not drawn; its textures are made
// ahead, a few a frame after the first.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/AtlasPage.h"
#include "engine/render/RenderList.h"
#include "engine/render/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace Corvala::Skerrit::App {

// The font to draw with: `preferred` when it names a readable file, else DejaVu Sans Bold,
// then DejaVu Sans, under fonts/truetype/dejavu/ of each $XDG_DATA_DIRS entry (default
// /usr/local/share:/usr/share). Empty when none is found.
std::string FindFont(const std::string& preferred);

class SdlRenderBackend : public Engine::IRenderBackend {
public:
    // fontPath: as for FindFont. With no font, one log line says so and texts are skipped.
    // `atlas`: small pictures share pages on a GPU (off only to compare with textures of their own).
    SdlRenderBackend(SDL_Renderer* renderer, const std::string& fontPath, bool atlas = true);
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    void Submit(const Engine::RenderList& list) override;
    bool hasFont() const { return !fontPath_.empty(); }
    // The renderer lost its textures (a reset device): every picture and text is made again.
    void Forget();
    // Whether a picture lets its pixels go once its texture holds them (on a GPU; default
    // yes). No while the renderer may still be given up for the compositor; set again, the
    // pictures already uploaded let theirs go too.
    void SetPixelsMayGo(bool mayGo);

private:
    struct ImageTex {
        SDL_Texture* tex = nullptr;  // its own, or its atlas page's
        int page = -1;               // the atlas page it is on, or -1
        Engine::AtlasPage::Place place;
        uint64_t lastUsed = 0;
        std::weak_ptr<const Engine::Sprite> sprite;  // empty for a sprite no shared_ptr holds
        bool shared = false;
        bool pixelsLetGo = false;  // kept while the sprite lives: making it again means drawing it again
    };
    struct TextKey {
        int px;
        std::string text;
    };
    struct TextKeyView {
        int px;
        std::string_view text;
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(const TextKeyView& k) const;
        size_t operator()(const TextKey& k) const { return (*this)(TextKeyView{k.px, k.text}); }
    };
    struct TextEq {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.px == b.px && a.text == b.text;
        }
    };
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };

    struct Page {
        SDL_Texture* tex = nullptr;
        Engine::AtlasPage packer;
        int live = 0;  // pictures on it still kept
    };

    // The picture's texture, made when missing and `make` is set.
    const ImageTex* TextureFor(const Engine::DrawItem& item, bool make = true);
    // Puts a small picture on an atlas page; false when it is not small or no page takes it.
    bool PlaceOnPage(const Engine::Image& img, ImageTex& e);
    void Drop(ImageTex& e);
    void DrawQuad(const Engine::DrawItem& item);
    void DrawRect(const Engine::DrawItem& item);
    void DrawText(const Engine::DrawItem& item);
    // The text's texture, made when missing and `make` is set.
    TextTex* TextFor(const Engine::DrawItem& item, bool make);
    TTF_Font* FontFor(int px);
    void Sweep();

    SDL_Renderer* renderer_;
    std::string fontPath_;
    bool ttfReady_ = false;
    bool software_ = false;  // SDL's software renderer
    uint64_t frame_ = 0;
    std::unordered_map<uint64_t, ImageTex> images_;  // by sprite id
    std::unordered_map<TextKey, TextTex, TextHash, TextEq> texts_;
    std::map<int, TTF_Font*> fonts_;
    bool atlas_ = true;
    bool pixelsMayGo_ = true;
    std::vector<Page> pages_;
    Engine::Occlusion occlusion_;
};

}  // namespace Corvala::Skerrit::App
