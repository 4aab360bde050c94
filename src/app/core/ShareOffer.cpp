/*
 * Decides after each frame whether the host's share button shows, finds it a free place, draws it
 * and builds the link it hands out. AfterFrame must run first: it sets the two rectangles that
 * Takes and Draw read, and clears both as soon as a condition fails, so a hidden button takes no
 * press. The search for a place works on plain rectangles, apart from the world's state.
 * ReplayLink stands alone and uses none of that state.
 */
#include "app/core/ShareOffer.h"

#include <algorithm>

#include "app/core/ReplayCompression.h"
#include "engine/store/SettingsStore.h"

namespace Corvala::Skerrit::App {

namespace {

const std::string kBestKey = "SCORE_BEST";
// Beside the screen's own buttons: a screen the game shows over the game-over screen (the
// shop, the rate prompt) or an ad card hides the offer.
constexpr const char* kRestart = "ButtonGameOverRestart";
constexpr const char* kOver[] = {"ButtonCloseMask", "ButtonRateYes", "AdClose"};

// An item still fading in or out counts as shown, so it already blocks a place or hides the offer.
bool Shown(const UiItem& item) { return item.active && item.opacity > 0.01f; }

Engine::Rect2 Grown(const Engine::Rect2& r, float by) {
    return {r.min - Engine::Vec2{by, by}, r.max + Engine::Vec2{by, by}};
}

// A band across the column under (or over) the button `r`, at most 0.8 of its height, cut
// short where it would reach a game button or label.
Engine::Rect2 NoteBand(const Engine::Rect2& column, const Engine::Rect2& r, const std::vector<Engine::Rect2>& taken,
                       bool under) {
    // For a button from y 100 to 140 the band under it is 140 to 172; a label starting at 160 cuts
    // it to 140 to 160.
    const float h = (r.max.y - r.min.y) * 0.8f;
    Engine::Rect2 band =
        under ? Engine::Rect2{{column.min.x, r.max.y}, {column.max.x, std::min(column.max.y, r.max.y + h)}}
              : Engine::Rect2{{column.min.x, std::max(column.min.y, r.min.y - h)}, {column.max.x, r.min.y}};
    // Each cut is tested against the band as already shortened. The clamp to the band's near edge
    // leaves a height of zero, not a negative one, when something taken reaches past that edge.
    for (const Engine::Rect2& t : taken) {
        if (!band.Overlaps(t)) continue;
        if (under)
            band.max.y = std::max(band.min.y, t.min.y);
        else
            band.min.y = std::min(band.max.y, t.max.y);
    }
    return band;
}

}  // namespace

std::optional<Engine::Rect2> ShareOffer::Place(const Engine::Rect2& column, const Engine::Rect2& restart,
                                               const std::vector<Engine::Rect2>& buttons,
                                               const std::vector<Engine::Rect2>& taken) {
    // As tall as half the restart button, a little wider than tall, at most a third of the column.
    const float h = std::max(24.f, (restart.max.y - restart.min.y) * 0.6f);
    // A restart button 100 tall in a column 390 wide gives h 60; 2.4 times that is 144, so the
    // column's third, 130, sets the width, and the gap is 15.
    const float w = std::min((column.max.x - column.min.x) / 3, h * 2.4f);
    const float gap = h * 0.25f;
    float lowest = restart.max.y;  // the screen's buttons end here
    float left = restart.min.x, right = restart.max.x;
    for (const Engine::Rect2& b : buttons) {
        lowest = std::max(lowest, b.max.y);
        left = std::min(left, b.min.x);
        right = std::max(right, b.max.x);
    }
    const float cx = restart.center().x, cy = restart.center().y;
    const Engine::Vec2 size{w, h};
    auto at = [&](float x, float y) { return Engine::Rect2{{x, y}, Engine::Vec2{x, y} + size}; };
    // Below the screen's buttons first, then beside the restart, then the column's corners.
    const Engine::Rect2 candidates[] = {
        at(cx - w / 2, lowest + gap * 2),
        at(restart.max.x + gap, cy - h / 2),
        at(restart.min.x - gap - w, cy - h / 2),
        at(right - w, lowest + gap * 2),
        at(left, lowest + gap * 2),
        at(column.max.x - gap - w, column.max.y - gap * 4 - h),
        at(column.min.x + gap, column.max.y - gap * 4 - h),
    };
    // The order is the preference: the first candidate that lies inside the column and is clear of
    // everything taken wins.
    for (const Engine::Rect2& c : candidates) {
        if (c.min.x < column.min.x || c.max.x > column.max.x || c.min.y < column.min.y || c.max.y > column.max.y)
            continue;
        // The half gap of air is asked for only towards game items; the column's edges are tested
        // with the bare button.
        const Engine::Rect2 room = Grown(c, gap / 2);
        if (std::none_of(taken.begin(), taken.end(), [&](const Engine::Rect2& t) { return room.Overlaps(t); }))
            return c;
    }
    return std::nullopt;
}

void ShareOffer::AfterFrame() {
    // The best score is read as the scene begins, before the run can raise it. Were this first
    // called after the new best was saved, bestAtStart_ would already hold it and no offer would
    // come.
    if (world_.sceneLoads() != scene_) {
        scene_ = world_.sceneLoads();
        bestAtStart_ = world_.store().ReadInt(kBestKey);
        rect_.reset(), note_.reset();
        glance_.emplace(world_.scene());
    }
    // The run's score is saved as the game-over screen comes in: the store's best is the new one.
    const GameSnapshot g = glance_->Read();
    const int best = world_.store().ReadInt(kBestKey);
    // With a best of 40 at the start, a run of 30 differs from the stored best and a run of 40
    // doesn't beat the old one; a run of 45, once stored, passes both tests.
    if (!g.gameOver || g.points != best || best <= bestAtStart_ || world_.fullScreenAd()) {
        rect_.reset(), note_.reset();
        return;
    }
    const std::vector<UiItem> items = world_.UiItems();
    const UiItem* restart = nullptr;
    for (const UiItem& item : items) {
        // The restart button must be almost opaque, a stricter test than Shown, so the offer waits
        // until the screen has faded in.
        if (item.name == kRestart && Shown(item) && item.clickable && item.opacity > 0.99f) restart = &item;
        for (const char* over : kOver)
            if (item.name == over && Shown(item)) {
                rect_.reset(), note_.reset();
                return;
            }
    }
    if (!restart) {
        rect_.reset(), note_.reset();
        return;
    }
    // A place once found is kept until the window changes size or the offer hides, so the button
    // doesn't jump as items move. When no place was free, rect_ is empty and the search runs again
    // next frame.
    if (rect_ && placedW_ == world_.windowWidth() && placedH_ == world_.windowHeight()) return;
    std::vector<Engine::Rect2> buttons, taken;
    for (const UiItem& item : items) {
        if (!Shown(item)) continue;
        // Shown buttons and labels of every layer block a place, but only buttons on the restart's
        // own layer decide where the screen's buttons end.
        if (item.clickable || item.text) taken.push_back(item.rect);
        if (item.clickable && item.layer == restart->layer) buttons.push_back(item.rect);
    }
    rect_ = Place(world_.column(), restart->rect, buttons, taken);
    note_.reset();
    if (rect_) note_ = NoteRect(world_.column(), *rect_, taken);
    placedW_ = world_.windowWidth();
    placedH_ = world_.windowHeight();
}

Engine::Rect2 ShareOffer::NoteRect(const Engine::Rect2& column, const Engine::Rect2& r,
                                   const std::vector<Engine::Rect2>& taken) {
    const Engine::Rect2 under = NoteBand(column, r, taken, true), over = NoteBand(column, r, taken, false);
    const float underH = under.max.y - under.min.y, overH = over.max.y - over.min.y;
    // For a button 40 tall, 20 of room under it is enough even if there is 32 over it; with 12
    // under and 32 over, the line goes over.
    return underH >= (r.max.y - r.min.y) * 0.5f || underH >= overH ? under : over;
}

bool ShareOffer::Takes(Engine::Vec2 p) const {
    return rect_ && p.x >= rect_->min.x && p.x <= rect_->max.x && p.y >= rect_->min.y && p.y <= rect_->max.y;
}

namespace {

void Face(Engine::RenderList& list, const Engine::Rect2& r, Engine::Color color) {
    Engine::DrawItem face;
    face.kind = Engine::DrawItem::Kind::Rect;
    face.corners[0] = r.min;
    face.corners[1] = {r.max.x, r.min.y};
    face.corners[2] = r.max;
    face.corners[3] = {r.min.x, r.max.y};
    face.color = color;
    list.items.push_back(face);
}

void Line(Engine::RenderList& list, const Engine::Rect2& r, const char* text, Engine::Color color) {
    Engine::DrawItem label;
    label.kind = Engine::DrawItem::Kind::Text;
    label.text = text;
    // The text's size follows the box, at half its height, so the button and the note scale with
    // the window's layout.
    label.fontPx = (r.max.y - r.min.y) * 0.5f;
    label.corners[0] = r.min;
    label.corners[2] = r.max;
    label.color = color;
    list.items.push_back(label);
}

constexpr Engine::Color kFace{0.87f, 0.97f, 0.98f, 1};  // the masks button's pale face
constexpr Engine::Color kInk{0.11f, 0.12f, 0.15f, 1};

}  // namespace

Engine::Rect2 ShareOffer::Button(Engine::RenderList& list, const char* text, Engine::Vec2 center, float height) {
    // The width is 2.4 times the height, the shape Place aims for: 40 tall is 96 wide.
    const Engine::Vec2 half{height * 1.2f, height / 2};
    const Engine::Rect2 r{center - half, center + half};
    Face(list, r, kFace);
    Line(list, r, text, kInk);
    return r;
}

void ShareOffer::Draw(Engine::RenderList& list, const char* note) const {
    if (!rect_) return;
    const Engine::Rect2& r = *rect_;
    Face(list, r, kFace);
    Line(list, r, "share", kInk);
    // NoteBand may have cut the band down to nothing, so a note with less than a pixel of height
    // is left out.
    if (!note || !note_ || note_->max.y - note_->min.y < 1) return;
    Face(list, *note_, {0, 0, 0, 0.55f});
    Line(list, *note_, note, Engine::Color::White());
}

std::string ReplayLink(const std::string& page, const std::vector<uint8_t>& file) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::vector<uint8_t> packed = DeflateReplay(file);
    // An empty result from the deflate means the file goes into the link as it is.
    const std::vector<uint8_t>& bytes = packed.empty() ? file : packed;
    std::string out = page + "?replay#";
    out.reserve(out.size() + bytes.size() * 4 / 3 + 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (n > 1) v |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        // A group of n bytes gives n + 1 characters and no padding. A lone last byte 0xFF makes v
        // 0xFF0000, whose top two groups of six bits are 63 and 48: "_w".
        for (size_t k = 0; k <= n; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

}  // namespace Corvala::Skerrit::App
