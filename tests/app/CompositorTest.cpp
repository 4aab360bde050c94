// The software compositor against SDL's own software renderer: the same render lists give
// the same pixels (within one step of a channel), frame after frame of the real game and for
// the odd cases the game seldom shows; and what it keeps between frames never shows stale.
#include <gtest/gtest.h>

#if SKERRIT_HAVE_SDL
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "app/core/PngFile.h"
#include "app/sdl/ScreenshotRenderer.h"
#include "app/sdl/TextPictures.h"
#include "engine/core/Log.h"
#include "engine/render/SoftwareCompositor.h"
#include "engine/render/Sprite.h"
#include "game/player/PlayerManager.h"

using namespace Corvala;
using Engine::Color;
using Engine::DrawItem;
using Engine::Image;
using Engine::RenderList;
using Engine::SoftwareCompositor;
using Engine::Sprite;
using Pic = std::shared_ptr<Sprite>;
using Engine::Vec2;

namespace {

// The largest difference of any channel, and where.
struct Diff {
    int most = 0, x = -1, y = -1;
};
Diff Compare(const Image& a, const Image& b) {
    Diff d;
    if (a.width != b.width || a.height != b.height) return {999, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const int v = std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
                if (v > d.most) d = {v, x, y};
            }
    return d;
}

Image Sdl(const RenderList& list) {
    Image img;
    EXPECT_TRUE(Skerrit::App::RenderToImageWithSdl(list, img));
    return img;
}

// One compositor kept across frames, as the window keeps it.
struct Kept {
    SoftwareCompositor compositor;
    Skerrit::App::TextPictures texts{""};
    Image Draw(const RenderList& list) {
        Image img(list.width, list.height);
        compositor.Draw(list, {img.rgba.data(), img.width, img.height, img.width * 4, SoftwareCompositor::Order::Rgba},
                        [this](const std::string& t, int px) { return texts.Get(t, px); });
        return img;
    }
};

// A picture with every kind of texel: opaque, clear, and see-through in between.
Image Checker(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = uint8_t(40 * x + 20);
            p[1] = uint8_t(60 * y + 10);
            p[2] = uint8_t(255 - 30 * (x + y));
            p[3] = uint8_t((x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 0 : 90 + 20 * x);
        }
    return img;
}

Pic Checkered(int w, int h) { return Sprite::Make("checker", Checker(w, h), 1); }

DrawItem Picture(const Pic& picture, Vec2 centre, Vec2 half, float degrees, Color tint = Color::White()) {
    DrawItem d;
    d.sprite = picture.get();
    const float c = std::cos(degrees * 3.14159265f / 180), s = std::sin(degrees * 3.14159265f / 180);
    const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    for (int i = 0; i < 4; ++i)
        d.corners[i] = {centre.x + c * local[i].x - s * local[i].y, centre.y + s * local[i].x + c * local[i].y};
    d.color = tint;
    return d;
}

DrawItem Box(float x0, float y0, float x1, float y1, Color c) {
    DrawItem d;
    d.kind = DrawItem::Kind::Rect;
    d.corners[0] = {x0, y0};
    d.corners[1] = {x1, y0};
    d.corners[2] = {x1, y1};
    d.corners[3] = {x0, y1};
    d.color = c;
    return d;
}

DrawItem Label(const char* text, float x0, float y0, float x1, float y1, Engine::TextAlign align, Color c) {
    DrawItem d = Box(x0, y0, x1, y1, c);
    d.kind = DrawItem::Kind::Text;
    d.text = text;
    d.fontPx = 23;
    d.align = align;
    return d;
}

}  // namespace

// The real game, before the first tap, through the wipe opening, in play with hops (the
// block turns in the air), at game over: each frame drawn by one kept compositor and by SDL;
// in a portrait window and in a wide one (the column between bands).
TEST(SoftwareCompositor, TheGamesFramesMatchSdlsSoftwareRenderer) {
    struct Window {
        int w, h, frames;
    };
    int turned = 0, skipped = 0, layered = 0;  // over both: the paths the frames took
    for (const Window win : {Window{270, 480, 720}, Window{400, 240, 300}}) {
        Engine::Log::SetEcho(false);
        Skerrit::App::HeadlessHost::Options o;
        o.width = win.w;
        o.height = win.h;
        Skerrit::App::HeadlessHost host(std::move(o));
        host.LoadGame();
        Kept kept;
        RenderList list;
        int compared = 0;
        for (int frame = 1; frame <= win.frames; ++frame) {
            if (frame > 120 && frame % 40 == 0) (frame / 40) % 3 ? host.TapRight() : host.TapLeft();
            host.Step(1);
            const bool busy = frame > 120 && frame % 40 < 12;  // a hop is in the air
            if (!((frame < 130 || busy) && frame % 2 == 0) && frame % 30 != 0) continue;
            host.world().Draw(list);
            for (const DrawItem& d : list.items) turned += d.kind == DrawItem::Kind::Quad && !Engine::IsAxisAligned(d);
            const Diff d = Compare(kept.Draw(list), Sdl(list));
            skipped += kept.compositor.skippedUnderOpaque();
            layered += kept.compositor.takenFromLayer();
            ASSERT_LE(d.most, 1) << win.w << "x" << win.h << ", frame " << frame << " at " << d.x << "," << d.y;
            ++compared;
        }
        Engine::Log::SetEcho(true);
        EXPECT_GT(compared, win.frames / 8);
    }
    EXPECT_GT(turned, 0) << "no turned picture was drawn";
    EXPECT_GT(skipped, 0) << "the closed wipe hid nothing";
    EXPECT_GT(layered, 0) << "no frame started from the kept background";
}

// Cases the game draws rarely or not yet: turned, mirrored, stretched past the edges,
// unstretched at the edge, sub-pixel, solid and see-through, texts aligned both ways.
TEST(SoftwareCompositor, OddCasesMatchSdlsSoftwareRenderer) {
    const auto checker = Checkered(7, 5), dot = Checkered(3, 3);
    const Color tint{0.9f, 0.5f, 0.3f, 0.7f};
    struct Case {
        const char* name;
        std::vector<DrawItem> items;
    };
    DrawItem mirrored = Picture(checker, {60, 60}, {14, 10}, 180);
    DrawItem solidTurned = Picture({}, {120, 140}, {30, 12}, 20, {0.2f, 0.9f, 0.4f, 0.6f});
    DrawItem part = Picture(checker, {100, 40}, {20, 20}, 0, tint);
    part.uv[0] = part.uv[3] = {2.f / 7, 0};
    part.uv[1] = part.uv[2] = {5.f / 7, 0};
    part.uv[2].y = part.uv[3].y = 0.6f;
    const std::vector<Case> cases = {
        {"turned", {Picture(checker, {80, 90}, {40, 25}, 33), Picture(checker, {150, 60}, {30, 30}, -70, tint)}},
        {"quarter turns past the edges",
         {Picture(checker, {5, 100}, {20, 14}, 90), Picture(checker, {195, 20}, {25, 9}, 270, tint)}},
        {"mirrored", {mirrored, Picture(checker, {140, 60}, {3.5f, 2.5f}, 180)}},
        {"stretched past the edges",
         {Picture(checker, {-10, -5}, {60, 40}, 0), Picture(checker, {190, 190}, {30, 35}, 0, tint)}},
        {"own size at the edge",
         {Picture(dot, {198.6f, 50.2f}, {1.5f, 1.5f}, 0), Picture(checker, {100.5f, 100.5f}, {3.5f, 2.5f}, 0)}},
        {"thinner than a pixel",
         {Picture(checker, {50, 50}, {0.3f, 20}, 0), Picture(checker, {70, 50}, {10, 0.2f}, 0, tint)}},
        {"part of a picture", {part}},
        {"fills",
         {Box(10, 10, 150.7f, 90.2f, {0.3f, 0.6f, 0.9f, 0.5f}), Box(-5, 120, 60, 260, {1, 0, 0, 1}), solidTurned}},
        {"texts",
         {Label("Left 12", 10, 20, 190, 50, Engine::TextAlign::Left, {1, 1, 1, 1}),
          Label("right", 10.3f, 60, 190.6f, 90, Engine::TextAlign::Right, {1, 0.8f, 0.2f, 0.6f}),
          Label("centre past the edge", -80, 150, 120, 180, Engine::TextAlign::Center, {0.5f, 1, 1, 1})}},
    };
    for (const Case& c : cases) {
        RenderList list;
        list.width = 200;
        list.height = 200;
        list.clear = {0.1f, 0.2f, 0.3f, 1};
        list.items.push_back(Picture(checker, {100, 100}, {100, 100}, 0, {1, 1, 1, 0.3f}));  // a glow under it all
        for (const DrawItem& d : c.items) list.items.push_back(d);
        Image ours;
        ASSERT_TRUE(Skerrit::App::RenderToImage(list, ours));
        const Diff d = Compare(ours, Sdl(list));
        EXPECT_LE(d.most, 1) << c.name << " at " << d.x << "," << d.y;
    }
}

// The kept layer and the skipping never show what is not in this frame's list: after each
// change the kept compositor draws what a fresh one draws.
TEST(SoftwareCompositor, KeptBackgroundFollowsEveryChange) {
    auto glow = Checkered(7, 5);
    RenderList list;
    list.width = 120;
    list.height = 90;
    list.clear = {0.1f, 0.2f, 0.3f, 1};
    list.items = {Picture(glow, {60, 45}, {60, 45}, 0, {1, 1, 1, 0.4f}), Box(10, 10, 50, 40, {1, 0, 0, 0.5f}),
                  Picture(glow, {80, 60}, {10, 8}, 0)};
    struct Change {
        const char* name;
        void (*apply)(RenderList&, Pic&);
    };
    const Change changes[] = {
        {"nothing", [](RenderList&, Pic&) {}},
        {"clear colour",
         [](RenderList& l, Pic&) {
             l.clear = {0.5f, 0.1f, 0.1f, 1};
         }},
        {"glow tint", [](RenderList& l, Pic&) { l.items[0].color.a = 0.6f; }},
        {"glow drawn again, freed and made anew (often at the old address)",
         [](RenderList& l, Pic& g) {
             const Sprite* old = g.get();
             Image other = Checker(7, 5);
             other.At(0, 0)[0] ^= 0xff;
             g.reset();
             g = Sprite::Make("glow", std::move(other), 1);
             for (DrawItem& d : l.items)
                 if (d.sprite == old) d.sprite = g.get();
         }},
        {"an item dropped", [](RenderList& l, Pic&) { l.items.erase(l.items.begin() + 1); }},
        {"a closed wipe",
         [](RenderList& l, Pic&) {
             l.items.push_back(Box(0, 0, 60, 90, {0, 0, 0, 1}));
             l.items.push_back(Box(60, 0, 120, 90, {0, 0, 0, 1}));
         }},
        {"the wipe opening",
         [](RenderList& l, Pic&) { l.items.back().corners[0].x = l.items.back().corners[3].x = 70; }},
    };
    Kept kept;
    for (const Change& c : changes) {
        c.apply(list, glow);
        for (int frame = 0; frame < 3; ++frame) {  // the layer is taken on the second
            Image fresh;
            ASSERT_TRUE(Skerrit::App::RenderToImage(list, fresh));
            EXPECT_EQ(Compare(kept.Draw(list), fresh).most, 0) << c.name << ", frame " << frame;
        }
    }
}

// A window that keeps its picture: only what changed is drawn, nothing at all for a frame
// that shows the same, and the picture is byte for byte a full redraw's. The real game from
// its opening through play to game over, and changes of every kind to a small list.
TEST(SoftwareCompositor, OnlyTheChangedPartIsDrawnAndThePictureIsAFullRedraws) {
    struct Window {
        SoftwareCompositor compositor;
        Skerrit::App::TextPictures texts{""};
        Image shown;
        int unchanged = 0, partly = 0;
        // Draws the changes, checking that nothing outside what it says it drew was touched.
        void Show(const RenderList& list, const std::string& where) {
            if (shown.width != list.width || shown.height != list.height) shown = Image(list.width, list.height);
            const Image before = shown;
            const Engine::PixelRect drawn = compositor.DrawChanges(
                list, {shown.rgba.data(), shown.width, shown.height, shown.width * 4, SoftwareCompositor::Order::Rgba},
                [this](const std::string& t, int px) { return texts.Get(t, px); });
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const bool inside = x >= drawn.x0 && x < drawn.x1 && y >= drawn.y0 && y < drawn.y1;
                    ASSERT_TRUE(inside || std::memcmp(shown.At(x, y), before.At(x, y), 4) == 0)
                        << where << ": drew " << x << "," << y << " outside what it says it drew";
                }
            unchanged += drawn.empty();
            partly += !drawn.empty() && (drawn.x1 - drawn.x0) * (drawn.y1 - drawn.y0) < shown.width * shown.height;
            Image full;
            ASSERT_TRUE(Skerrit::App::RenderToImage(list, full));
            ASSERT_EQ(shown.rgba, full.rgba) << where;
        }
    };

    Engine::Log::SetEcho(false);
    Skerrit::App::HeadlessHost::Options o;
    o.width = 180;
    o.height = 320;
    Skerrit::App::HeadlessHost host(std::move(o));
    host.LoadGame();
    Window game;
    RenderList list;
    for (int frame = 1; frame <= 900; ++frame) {
        if (frame > 120 && frame < 400 && frame % 40 == 0) (frame / 40) % 3 ? host.TapRight() : host.TapLeft();
        host.Step(1);
        host.world().Draw(list);
        game.Show(list, "the game, frame " + std::to_string(frame));
        if (HasFatalFailure()) break;
    }
    Engine::Log::SetEcho(true);
    // The spikes never rest, but once the game is over they are all that moves.
    EXPECT_GT(game.partly, 300) << "frames that changed in part were drawn whole";

    auto glow = Checkered(7, 5);
    list = {};
    list.width = 120;
    list.height = 90;
    list.clear = {0.1f, 0.2f, 0.3f, 1};
    list.items = {Picture(glow, {60, 45}, {60, 45}, 0, {1, 1, 1, 0.4f}), Box(10, 10, 50, 40, {1, 0, 0, 0.5f}),
                  Picture(glow, {80, 60}, {10, 8}, 30),
                  Label("Go", 70, 5, 110, 30, Engine::TextAlign::Left, {1, 1, 0, 1})};
    struct Change {
        const char* name;
        void (*apply)(RenderList&, Pic&);
    };
    const Change changes[] = {
        {"a turned picture moved", [](RenderList& l, Pic&) { l.items[2].corners[0].x += 3; }},
        {"a label's text", [](RenderList& l, Pic&) { l.items[3].text = "Gone"; }},
        {"a box tinted", [](RenderList& l, Pic&) { l.items[1].color.g = 1; }},
        {"the glow made anew",
         [](RenderList& l, Pic& g) {
             const Sprite* old = g.get();
             Image other = Checker(7, 5);
             other.At(0, 0)[0] ^= 0xff;
             g = Sprite::Make("glow", std::move(other), 1);
             for (DrawItem& d : l.items)
                 if (d.sprite == old) d.sprite = g.get();
         }},
        {"an item dropped", [](RenderList& l, Pic&) { l.items.erase(l.items.begin() + 1); }},
        {"an item added",
         [](RenderList& l, Pic&) {
             l.items.push_back(Box(5, 60, 9, 64, {0, 1, 0, 1}));
         }},
        {"the clear colour",
         [](RenderList& l, Pic&) {
             l.clear = {0.5f, 0.1f, 0.1f, 1};
         }},
    };
    Window odd;
    for (const Change& c : changes) {
        c.apply(list, glow);
        for (int frame = 0; frame < 3 && !HasFatalFailure(); ++frame) odd.Show(list, c.name);
    }
    EXPECT_EQ(odd.unchanged, 2 * int(std::size(changes)));
}

// The fast drawing gives the plain per-pixel drawing's bytes exactly, in every screen the
// game shows: the opening, the menu, play, the game over with the house ad's card and
// without, and the shop, in a tall window and a phone-sized one. SKERRIT_FRAMES_DIR=DIR
// writes the frames compared there as PNGs, to look at.
TEST(SoftwareCompositor, FastDrawingIsThePlainDrawingByteForByte) {
    const char* dir = std::getenv("SKERRIT_FRAMES_DIR");
    struct Window {
        int w, h;
        Engine::Ads::Fill ads;  // Fill: the house ad's card at the game over, and no further
    };
    const Engine::Ads::Fill none = Engine::Ads::Fill::None, fill = Engine::Ads::Fill::Fill;
    for (const Window win :
         {Window{1080, 1920, none}, Window{360, 640, none}, Window{1080, 1920, fill}, Window{360, 640, fill}}) {
        const bool card = win.ads == fill;
        const int apart = win.w > 500 ? 2 : 1;  // frames compared further apart in the large window
        Engine::Log::SetEcho(false);
        Skerrit::App::HeadlessHost::Options o;
        o.width = win.w;
        o.height = win.h;
        o.ads = win.ads;
        Skerrit::App::HeadlessHost host(std::move(o));
        host.store().WriteInt("DIAMOND", 700);
        host.store().WriteInt("SCORE_BEST", 12);
        host.LoadGame();
        Kept kept;
        RenderList list;
        int compared = 0;
        auto compare = [&](const std::string& where) {
            host.world().Draw(list);
            const Image fast = kept.Draw(list);
            Image plain(list.width, list.height);
            SoftwareCompositor::DrawPlain(
                list, {plain.rgba.data(), plain.width, plain.height, plain.width * 4, SoftwareCompositor::Order::Rgba},
                [&kept](const std::string& t, int px) { return kept.texts.Get(t, px); });
            const Diff d = Compare(fast, plain);
            ASSERT_EQ(d.most, 0) << win.w << "x" << win.h << ", " << where << " at " << d.x << "," << d.y;
            if (dir)
                Skerrit::App::WritePngFile(std::string(dir) + "/" + std::to_string(win.w) + (card ? "-card-" : "-") +
                                               std::to_string(compared) + ".png",
                                           fast);
            ++compared;
        };
        auto steps = [&](int frames, int every, const char* where) {
            for (int i = 1; i <= frames && !HasFatalFailure(); ++i) {
                host.Step(1);
                if (i % (every * apart) == 0) compare(std::string(where) + " " + std::to_string(i));
            }
        };
        steps(card ? 30 : 150, 15, "opening, frame");  // the wipe opens on the menu
        host.TapRight();
        steps(90, card ? 45 : 9, "play, frame");  // hops, the block turning in the air
        host.scene().FindFirst<Skerrit::PlayerManager>()->LaunchGameOver();
        steps(240, 30, card ? "the card, frame" : "game over, frame");
        if (!card) {
            for (const auto& item : host.world().UiItems())
                if (item.name == "ButtonMask") host.TapAt(item.rect.center());
            steps(90, 30, "the shop, frame");
        }
        Engine::Log::SetEcho(true);
        EXPECT_GE(compared, (card ? 12 : 30) / apart);
    }
}

// Lists built to take every shortcut of the fast drawing and its edges: a stretched first
// picture over the clear colour, cut by the screen and by a partial redraw, mirrored, faint
// enough that most texels change nothing, turned, texts over it; each against the plain
// drawing.
TEST(SoftwareCompositor, ShortcutsDrawWhatThePlainDrawingDraws) {
    const auto checker = Checkered(7, 5);
    const Color faint{1, 1, 1, 0.04f}, tint{0.9f, 0.5f, 0.3f, 0.7f};
    DrawItem part = Picture(checker, {100, 40}, {20, 20}, 0, tint);
    part.uv[0] = part.uv[3] = {2.f / 7, 0};
    part.uv[1] = part.uv[2] = {5.f / 7, 0};
    part.uv[2].y = part.uv[3].y = 0.6f;
    struct Case {
        const char* name;
        std::vector<DrawItem> items;
    };
    const std::vector<Case> cases = {
        {"a faint glow first", {Picture(checker, {100, 90}, {80, 70}, 0, faint)}},
        {"a glow past every edge", {Picture(checker, {100, 100}, {130, 140}, 0, {1, 0.8f, 0.6f, 0.5f})}},
        {"a mirrored glow past an edge", {Picture(checker, {20, 150}, {-60, 80}, 0, tint)}},
        {"a glow off the screen", {Picture(checker, {-100, 90}, {40, 40}, 0, tint), part}},
        {"an untinted picture first", {Picture(checker, {100, 90}, {70, 70}, 0), part}},
        {"a box first",
         {Box(10, 10, 150.7f, 90.2f, {0.3f, 0.6f, 0.9f, 0.5f}), Picture(checker, {60, 60}, {30, 30}, 0, faint)}},
        {"tinted at their own size, past the edges",
         {Picture(checker, {100, 100}, {100, 100}, 0, {1, 1, 1, 0.3f}),
          Picture(checker, {1.5f, 50.5f}, {3.5f, 2.5f}, 0, tint),
          Picture(checker, {198.5f, 197.5f}, {3.5f, 2.5f}, 0, faint), part}},
        {"turned, faint and tinted",
         {Picture(checker, {100, 100}, {100, 100}, 0, {1, 1, 1, 0.3f}), Picture(checker, {80, 90}, {40, 25}, 33, faint),
          Picture(checker, {150, 60}, {30, 30}, -70, tint), Picture(checker, {5, 100}, {20, 14}, 90)}},
        {"texts over a glow",
         {Picture(checker, {100, 100}, {90, 95}, 0, faint),
          Label("Left 12", 10, 20, 190, 50, Engine::TextAlign::Left, {0.1f, 0.1f, 0.2f, 0.85f}),
          Label("right", 10.3f, 60, 190.6f, 90, Engine::TextAlign::Right, {1, 0.8f, 0.2f, 0.6f}),
          Label("centre past the edge", -80, 150, 120, 180, Engine::TextAlign::Center, {0.5f, 1, 1, 1})}},
    };
    Skerrit::App::TextPictures texts{""};
    auto pictures = [&texts](const std::string& t, int px) { return texts.Get(t, px); };
    for (const Case& c : cases) {
        RenderList list;
        list.width = 200;
        list.height = 200;
        list.clear = {0.1f, 0.2f, 0.3f, 0.5f};
        list.items = c.items;
        Image plain(200, 200), shown(200, 200);
        const SoftwareCompositor::Target target{plain.rgba.data(), 200, 200, 800, SoftwareCompositor::Order::Bgra};
        const SoftwareCompositor::Target window{shown.rgba.data(), 200, 200, 800, SoftwareCompositor::Order::Bgra};
        SoftwareCompositor::DrawPlain(list, target, pictures);
        // Whole, then again after a small box came and moved (drawn only around it).
        SoftwareCompositor compositor;
        compositor.DrawChanges(list, window, pictures);
        EXPECT_EQ(shown.rgba, plain.rgba) << c.name;
        list.items.push_back(Box(30, 150, 34, 154, {0, 1, 0, 1}));
        compositor.DrawChanges(list, window, pictures);
        DrawItem& box = list.items.back();
        box.corners[0].x = box.corners[3].x = 40;
        box.corners[1].x = box.corners[2].x = 44;
        const Engine::PixelRect drawn = compositor.DrawChanges(list, window, pictures);
        EXPECT_LT((drawn.x1 - drawn.x0) * (drawn.y1 - drawn.y0), 200 * 100) << c.name << ": drawn whole";
        SoftwareCompositor::DrawPlain(list, target, pictures);
        EXPECT_EQ(shown.rgba, plain.rgba) << c.name << ", after a box moved";
    }
}

// What the drawing keeps of a picture drawn at its own size is never used for other bytes:
// the same picture object changed in place, drawn again under the same tint and another.
TEST(SoftwareCompositor, APictureChangedInPlaceIsDrawnAsItIsNow) {
    Image pic = Checker(7, 5);
    auto pictures = [&pic](const std::string&, int) { return &pic; };
    RenderList list;
    list.width = 40;
    list.height = 30;
    list.clear = {0.1f, 0.2f, 0.3f, 1};
    const Color dark{0.1f, 0.1f, 0.2f, 0.85f};
    for (float dx : {-1.f, 1.f, -1.f, 1.f})
        list.items.push_back(Label("a", 5 + dx, 5, 35 + dx, 25, Engine::TextAlign::Center, dark));
    list.items.push_back(Label("a", 5, 5, 35, 25, Engine::TextAlign::Center, {1, 1, 1, 0.8f}));
    struct Change {
        const char* name;
        void (*apply)(Image&, RenderList&);
    };
    const Change changes[] = {
        {"as it was", [](Image&, RenderList&) {}},
        {"texels made clear and opaque",
         [](Image& p, RenderList&) {
             for (int x = 0; x < p.width; ++x) p.At(x, 2)[3] = uint8_t(255 - p.At(x, 2)[3]);
         }},
        {"one colour changed", [](Image& p, RenderList&) { p.At(3, 1)[0] ^= 0x5a; }},
        {"another tint",
         [](Image&, RenderList& l) {
             l.items[0].color = {0.8f, 0.3f, 0.1f, 0.5f};
         }},
    };
    SoftwareCompositor compositor;
    for (const Change& c : changes) {
        c.apply(pic, list);
        Image shown(40, 30), plain(40, 30);
        compositor.Draw(list, {shown.rgba.data(), 40, 30, 160, SoftwareCompositor::Order::Rgba}, pictures);
        SoftwareCompositor::DrawPlain(list, {plain.rgba.data(), 40, 30, 160, SoftwareCompositor::Order::Rgba},
                                      pictures);
        EXPECT_EQ(shown.rgba, plain.rgba) << c.name;
    }
}

#endif
