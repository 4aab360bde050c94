// Texts drawn by SDL_ttf into pictures of our own (white, coverage in alpha) for the
// software compositor, kept per text and size and dropped after a few seconds unused.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Image.h"

typedef struct _TTF_Font TTF_Font;

namespace Corvala::Skerrit::App {

// The font of `path` at `px` pixels from `fonts`, opened on first use. Past a few sizes all
// are closed first (sizes that tween would open one a frame) and `closedAll` is set. Null,
// with one log line, when it cannot be opened: `path` is cleared, so texts stop.
TTF_Font* FontOfSize(std::map<int, TTF_Font*>& fonts, std::string& path, int px, bool& closedAll);

class TextPictures {
public:
    // fontPath: as for FindFont. With no font, one log line says so and every text is null.
    explicit TextPictures(const std::string& fontPath);
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    const Engine::Image* Get(const std::string& text, int px);
    // Once a frame: counts frames and drops what went unused.
    void EndFrame();
    bool hasFont() const { return !fontPath_.empty(); }

private:
    struct Entry {
        std::unique_ptr<Engine::Image> image;  // null: the font could not draw it
        uint64_t lastUsed = 0;
    };
    std::string fontPath_;
    bool ttfReady_ = false;
    uint64_t frame_ = 0;
    std::unordered_map<std::string, Entry> texts_;  // key: size, a space, the text
    std::map<int, TTF_Font*> fonts_;
};

}  // namespace Corvala::Skerrit::App
