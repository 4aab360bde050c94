// The host's "share" on the game-over screen of a run that set a new best: a button drawn by
// the host over the game, where no game button or label lies at the window's shape, pressed
// before the game sees the press. The window and the page share it; each host says what a
// press does (copy or hand over the link to the best run, ReplayLink).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/core/World.h"
#include "engine/core/Math.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

class ShareOffer {
public:
    explicit ShareOffer(World& world) : world_(world) {}

    // After each frame: whether the offer shows now, and where.
    void AfterFrame();
    // Where the button is (window pixels), while it shows.
    const std::optional<Engine::Rect2>& rect() const { return rect_; }
    // A press down at p (window pixels) is the offer's: the host shares, the game never sees it.
    bool Takes(Engine::Vec2 p) const;
    // The button over a built frame; with `note`, a line beside it (the window's "link copied").
    void Draw(Engine::RenderList& list, const char* note = nullptr) const;
    // Where that line goes, while the button shows: under it, or over it where the room under
    // it is scarcer, never on a game button or label.
    const std::optional<Engine::Rect2>& noteRect() const { return note_; }
    // A host's button: a pale face `height` tall with `text`, centred on `center`; its rect.
    static Engine::Rect2 Button(Engine::RenderList& list, const char* text, Engine::Vec2 center, float height);

    // Where a button of the offer's size fits beside the buttons given (window pixels), in the
    // column, touching none of `taken`; nothing when no place is free.
    static std::optional<Engine::Rect2> Place(const Engine::Rect2& column, const Engine::Rect2& restart,
                                              const std::vector<Engine::Rect2>& buttons,
                                              const std::vector<Engine::Rect2>& taken);

    // Where a line beside the button `r` goes: a band across the column against it, under it
    // unless the room there is scarcer than over it, cut short of `taken`.
    static Engine::Rect2 NoteRect(const Engine::Rect2& column, const Engine::Rect2& r,
                                  const std::vector<Engine::Rect2>& taken);

private:
    World& world_;
    int scene_ = -1;
    int bestAtStart_ = 0;
    std::optional<GameGlance> glance_;  // of this scene: a load makes another
    std::optional<Engine::Rect2> rect_, note_;
    int placedW_ = 0, placedH_ = 0;  // the window the place was found for
};

// The page's address that plays `file` (a replay): `page` then "?replay#" and the file
// deflated, in base64url, as the page's own links are made.
std::string ReplayLink(const std::string& page, const std::vector<uint8_t>& file);

}  // namespace Corvala::Skerrit::App
