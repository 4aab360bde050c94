// Scene -> render list -> pixels: draw order, culling, tint, panel opacity, canvas layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/SoftwareCompositor.h"
#include "engine/ui/SceneRenderer.h"
#include "engine/ui/UiTestScene.h"
#include "tween/Shortcuts.h"

#if SKERRIT_HAVE_SDL
#include "app/sdl/ScreenshotRenderer.h"
#include "support/PngRead.h"
#include "support/TempDir.h"
#endif

using namespace UiTest;

namespace {

struct World {
    Runtime rt{RuntimeConfig{kW, kH}};
    Handles h;
    World() {
        rt.SetSceneBuilder([this](Scene& s) { Build(s, h); });
        rt.BuildScene();
    }
    RenderList Render() {
        RenderList list;
        SceneRenderer().Build(rt.scene(), kW, kH, list);
        return list;
    }
};

bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; }

}  // namespace

TEST(SceneRenderer, SpritesInOrderThenCanvasInHierarchyOrder) {
    World w;
    RenderList list = w.Render();
    EXPECT_EQ(list.clear, kClear);
    ASSERT_EQ(list.items.size(), 7u);
    // Lower order first; equal orders keep hierarchy order (red made before blue).
    EXPECT_EQ(list.items[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(list.items[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(list.items[2].color, (Color{0, 0, 1, 1}));
    // Red at the screen centre, 96 pixels a unit; top-left corner first.
    EXPECT_TRUE(Near(list.items[1].corners[0], {222, 432}));
    EXPECT_TRUE(Near(list.items[1].corners[2], {318, 528}));
    EXPECT_EQ(list.items[3].kind, DrawItem::Kind::Text);
    EXPECT_EQ(list.items[3].text, "SCORE");
    EXPECT_FLOAT_EQ(list.items[3].fontPx, 40);  // 80 canvas units at scale 0.5
    EXPECT_TRUE(Near(list.items[3].corners[0], {170, 30}));
    EXPECT_TRUE(Near(list.items[4].corners[0], {170, 718}));  // button
    EXPECT_EQ(list.items[5].text, "Play");
    EXPECT_TRUE(Near(list.items[5].corners[2], {370, 818}));  // stretched over its button
    EXPECT_FLOAT_EQ(list.items[6].color.a, 0.5f);             // panel at half opacity
}

// One renderer and one list kept from frame to frame, as a host keeps them: long texts reuse
// strings of the last list, and each item still says its own label's text.
TEST(SceneRenderer, TextsComeOutRightWhenAKeptListIsBuiltAgain) {
    World w;
    SceneRenderer renderer;
    RenderList list;
    const std::vector<std::string> labels = {"a label too long to sit in place", "SCORE",
                                             "another label, longer than the first one was", "",
                                             "a label too long to sit in place"};
    for (const std::string& text : labels) {
        w.h.label->text = text;
        renderer.Build(w.rt.scene(), kW, kH, list);
        std::vector<std::string> texts;
        for (const DrawItem& d : list.items)
            if (d.kind == DrawItem::Kind::Text) texts.push_back(d.text);
        const std::vector<std::string> expected =
            text.empty() ? std::vector<std::string>{"Play"} : std::vector<std::string>{text, "Play"};
        EXPECT_EQ(texts, expected) << text;
    }
}

TEST(SceneRenderer, SkipsWhatCannotBeSeen) {
    struct Case {
        const char* name;
        void (*hide)(Handles&);
    };
    const Case cases[] = {
        {"off screen",
         [](Handles& h) {
             h.green->transform()->SetPosition({20, 0, 0});
         }},
        {"inactive", [](Handles& h) { h.green->object()->SetOwnActive(false); }},
        {"disabled", [](Handles& h) { h.green->SetEnabled(false); }},
        {"no sprite", [](Handles& h) { h.green->sprite = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        c.hide(w.h);
        RenderList list = w.Render();
        EXPECT_EQ(list.items.size(), 6u);
        EXPECT_EQ(list.items[0].color, (Color{1, 0, 0, 1}));
    }
    // A panel group at opacity 0 hides its subtree; groups multiply.
    World w;
    w.h.panelGroup->alpha = 0;
    EXPECT_EQ(w.Render().items.size(), 6u);
    w.h.panelGroup->alpha = 0.5f;
    auto* inner = w.rt.scene().CreateObject("Inner", w.h.panel->object());
    inner->Add<UiElement>()->Stretch();
    inner->Add<PanelGroup>()->alpha = 0.5f;
    inner->Add<UiImage>()->color = {1, 1, 1, 0.8f};
    RenderList list = w.Render();
    ASSERT_EQ(list.items.size(), 8u);
    EXPECT_FLOAT_EQ(list.items[7].color.a, 0.2f);
}

// Two ways to read over a busy background: an opaque group below 1 greys its subtree instead
// of letting what is under it show, and an outlined label is drawn first as a rim round it.
TEST(SceneRenderer, AnOpaqueGroupGreysWithoutShowingThroughAndAnOutlineRimsItsLabel) {
    World w;
    w.h.panelGroup->alpha = 1;
    auto* inner = w.rt.scene().CreateObject("Inner", w.h.panel->object());
    inner->Add<UiElement>()->Stretch();
    auto* group = inner->Add<PanelGroup>();
    group->alpha = 0.25f;
    group->opaque = true;
    group->dimColor = {0, 0, 0.4f, 1};
    inner->Add<UiImage>()->color = {1, 1, 1, 1};
    RenderList list = w.Render();
    ASSERT_EQ(list.items.size(), 8u);
    const Color grey = list.items[7].color;  // a quarter white, three quarters the dim colour
    EXPECT_FLOAT_EQ(grey.r, 0.25f);
    EXPECT_FLOAT_EQ(grey.b, 0.55f);
    EXPECT_EQ(grey.a, 1);

    w.h.label->outline = {0, 0, 0, 0.5f};
    w.h.label->outlineWidth = 4;  // canvas units: 2 pixels at scale 0.5
    list = w.Render();
    ASSERT_EQ(list.items.size(), 16u);
    const DrawItem& label = list.items[11];
    EXPECT_EQ(label.text, "SCORE");
    EXPECT_EQ(label.color, w.h.label->color);
    for (int i = 3; i < 11; ++i) {
        const DrawItem& rim = list.items[size_t(i)];
        EXPECT_EQ(rim.text, "SCORE");
        EXPECT_EQ(rim.color, (Color{0, 0, 0, 0.5f}));
        const Vec2 d = rim.corners[0] + label.corners[0] * -1.f;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 2, 0.01f);
    }
}

// A picture shown larger than half as large again as its pixels is drawn from its larger
// copy, as far up as there are copies; shown smaller, from itself.
TEST(SceneRenderer, APictureShownLargeIsDrawnFromItsLargerCopy) {
    auto make = [](int size) {
        Image img(size, size);
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = uint8_t((i / 4) % 2 ? 255 : 0);  // not one colour: drawn as a picture
            img.rgba[i + 3] = 255;
        }
        return Sprite::Make("checks " + std::to_string(size), std::move(img), float(size));  // 1 x 1 unit
    };
    auto small = make(8), middle = make(32), large = make(128);
    middle->larger = large;
    small->larger = middle;
    World w;
    w.h.red->sprite = small;  // 96 pixels a unit: past 32 x 1.5, short of 128 x 1.5
    EXPECT_EQ(w.Render().items[1].sprite, large.get());
    w.h.red->transform()->SetLocalScale({0.4f, 0.4f, 1});  // 38 pixels: the middle one
    EXPECT_EQ(w.Render().items[1].sprite, middle.get());
    w.h.red->transform()->SetLocalScale({0.1f, 0.1f, 1});
    EXPECT_EQ(w.Render().items[1].sprite, small.get());
}

// A picture whose bounds reach into the camera's view is listed, however it is placed,
// turned, scaled or pivoted: pictures sure to miss the view are left out early, and that
// must never take one that shows. Placements at random round the view's edges.
TEST(SceneRenderer, APictureReachingIntoTheViewIsListedHoweverItIsPlaced) {
    World w;
    Camera* cam = Camera::Main(w.rt.scene());
    const float hh = cam->halfHeight, hw = hh * float(kW) / float(kH);
    const Rect2 view{{-hw, -hh}, {hw, hh}};  // the camera looks from x = y = 0
    w.h.green->SetEnabled(false);
    w.h.blue->SetEnabled(false);
    std::mt19937 rng(7);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    int near = 0;
    for (int i = 0; i < 4000; ++i) {
        Image img(1 + int(rng() % 40), 1 + int(rng() % 40));
        for (size_t k = 3; k < img.rgba.size(); k += 4) img.rgba[k] = 255;
        img.rgba[0] = 1;  // not one colour: listed as a picture, never a rectangle
        auto sprite = Sprite::Make("edge", std::move(img), uniform(5, 40));
        sprite->pivot = {uniform(-0.5f, 1.5f), uniform(-0.5f, 1.5f)};
        w.h.red->sprite = sprite;
        Transform* t = w.h.red->transform();
        const float edgeX = (rng() % 2 ? 1 : -1) * hw, edgeY = (rng() % 2 ? 1 : -1) * hh;
        t->SetPosition({rng() % 2 ? edgeX + uniform(-3, 3) : uniform(-hw, hw),
                        rng() % 2 ? edgeY + uniform(-3, 3) : uniform(-hh, hh), 0});
        t->SetEuler({0, 0, uniform(0, 360)});
        t->SetLocalScale({uniform(-3, 3), uniform(-3, 3), 1});
        const Rect2 b = w.h.red->bounds();
        const float depth = std::min({b.max.x - view.min.x, view.max.x - b.min.x, b.max.y - view.min.y,
                                      view.max.y - b.min.y, b.max.x - b.min.x, b.max.y - b.min.y});
        if (depth < 0.05f) continue;  // at the edge the pixels decide, as they always did
        near += std::fabs(depth) < 1;
        const RenderList list = w.Render();
        const bool listed = std::any_of(list.items.begin(), list.items.end(),
                                        [&](const DrawItem& d) { return d.sprite == sprite.get(); });
        ASSERT_TRUE(listed) << "case " << i << ": bounds " << b.min.x << "," << b.min.y << " to " << b.max.x << ","
                            << b.max.y;
    }
    EXPECT_GT(near, 200) << "too few placements near the edges";
}

// What the window does with each frame: the GPU path's check and the compositor's changes
// into a target that keeps its picture. Both must tell every change of what the scene shows,
// however small: calling a changed frame unchanged leaves a wrong picture on screen.
struct Shown {
    RepeatedFrame repeated;
    SoftwareCompositor compositor;
    Image target{kW, kH};
    std::map<std::pair<std::string, int>, Image> pictures;  // a text's picture: its length x px
    SoftwareCompositor::TextPicture texts = [this](const std::string& text, int px) {
        Image& img = pictures[{text, px}];
        if (img.width == 0) {
            img = Image(int(text.size()) * px / 2 + 1, px);
            for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
        }
        return &img;
    };
    // Whether the list was drawn again (by either path: they must agree).
    bool Redraws(const RenderList& list) {
        const bool again = !repeated.Repeats(list);
        const PixelRect drawn =
            compositor.DrawChanges(list, {target.rgba.data(), kW, kH, kW * 4, SoftwareCompositor::Order::Rgba}, texts);
        EXPECT_EQ(again, !drawn.empty()) << "the two paths disagree";
        return again;
    }
};

TEST(SceneRenderer, EveryChangeOfWhatTheSceneShowsRedrawsAndNothingElseDoes) {
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        bool redraws;
    };
    const Case cases[] = {
        {"nothing", [](World&) {}, false},
        {"a label's text", [](World& w) { w.h.label->text = "SCORF"; }, true},
        {"a label's size", [](World& w) { w.h.label->fontSize = 81; }, true},
        {"a colour by a hair", [](World& w) { w.h.red->color.g = 1e-6f; }, true},
        {"a picture of the same pixels", [](World& w) { w.h.red->sprite = FlatSprite(255); }, true},
        {"a transform by a hair",
         [](World& w) {
             w.h.blue->transform()->SetPosition({-0.5f + 1e-6f, 0, 0});
         },
         true},
        {"a group's opacity", [](World& w) { w.h.panelGroup->alpha = 0.49f; }, true},
        {"the camera's clear",
         [](World& w) {
             Camera::Main(w.rt.scene())->clearColor = Color{0, 0, 0, 1};
         },
         true},
        {"an item removed", [](World& w) { w.h.green->SetEnabled(false); }, true},
        {"an item added",
         [](World& w) {
             auto* o = w.rt.scene().CreateObject("More");
             auto* r = o->Add<SpriteDrawer>();
             r->sprite = FlatSprite(100);
         },
         true},
    };
    for (const Case& c : cases) {
        World w;
        Shown shown;
        EXPECT_TRUE(shown.Redraws(w.Render())) << c.name << ": the first frame";
        EXPECT_FALSE(shown.Redraws(w.Render())) << c.name << ": the same frame again";
        c.change(w);
        EXPECT_EQ(shown.Redraws(w.Render()), c.redraws) << c.name;
        EXPECT_FALSE(shown.Redraws(w.Render())) << c.name << ": shown again";
    }
}

// A tween draws every frame it moves, its last small step too, and the frame after it ends
// is the same picture.
TEST(SceneRenderer, ATweenRedrawsToItsLastStepThenRests) {
    World w;
    Corvala::Tweening::InstallTweens(w.rt);
    Shown shown;
    shown.Redraws(w.Render());
    Corvala::Tweening::MoveXTo(w.h.red->transform(), 0.01f, 0.5f);  // out-quad: the last step is tiny
    int moved = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const float before = w.h.red->transform()->position().x;
        w.rt.Step(1.f / 60);
        const bool moves = w.h.red->transform()->position().x != before;
        moved += moves;
        EXPECT_EQ(shown.Redraws(w.Render()), moves) << "frame " << frame;
    }
    EXPECT_EQ(moved, 30);
    EXPECT_EQ(w.h.red->transform()->position().x, 0.01f);
}

TEST(UiLayout, AnchoredPositionIsTheLocalPositionAndScaleCarriesDown) {
    World w;
    UiElement* e = w.h.button->Get<UiElement>();
    e->transform()->SetLocalPosition({100, 0, 0});  // as a tween of the local x would
    EXPECT_EQ(e->anchorOffset(), (Vec2{100, 0}));
    RenderList list = w.Render();
    EXPECT_TRUE(Near(list.items[4].corners[0], {220, 718}));  // 100 units = 50 pixels right

    // Squeezed to half about its centre: the caption inside shrinks with it.
    e->transform()->SetLocalScale({0.5f, 0.5f, 1});
    list = w.Render();
    EXPECT_TRUE(Near(list.items[4].corners[0], {270, 743}));
    EXPECT_TRUE(Near(list.items[5].corners[2], {370, 793}));
    EXPECT_FLOAT_EQ(list.items[5].fontPx, 12);  // 48 x 0.5 x 0.5
}

TEST(UiLayout, CanvasScaleFollowsTheMatchSetting) {
    Canvas c;
    struct Case {
        float match;
        int w, h;
        float scale;
        bool fit = false;
    };
    const Case cases[] = {
        {0, 540, 1200, 0.5f},    // width kept
        {1, 540, 1200, 0.625f},  // height kept
        {0.5f, 540, 960, 0.5f},  // same aspect: both agree
        {0.5f, 1080, 960, 0.7071068f},
        {0.5f, 540, 1200, 0.5f, true},         // taller than the reference: its width fits
        {0.5f, 1200, 1600, 0.8333333f, true},  // wider: its height fits
    };
    for (const Case& k : cases) {
        c.matchHeight = k.match;
        c.fitReference = k.fit;
        EXPECT_NEAR(c.ScaleFactor(k.w, k.h), k.scale, 1e-5f) << k.match << " " << k.w << "x" << k.h << " " << k.fit;
    }
    c.fitReference = false;
    // Corner anchoring: pinned to the top-right with its pivot there.
    World w;
    w.h.canvas->matchHeight = 0;
    auto* o = w.rt.scene().CreateObject("Corner", w.h.canvas->object());
    auto* e = AddElement(o, {1, 1}, {-10, -10}, {100, 50});
    e->pivot = {1, 1};
    o->Add<UiImage>();
    RenderList list;
    SceneRenderer().Build(w.rt.scene(), 540, 1200, list);
    const DrawItem& d = list.items.back();
    EXPECT_TRUE(Near(d.corners[0], {485, 5}));
    EXPECT_TRUE(Near(d.corners[2], {535, 30}));
}

#if SKERRIT_HAVE_SDL

namespace {

void ExpectPixel(const Image& img, int x, int y, int r, int g, int b, int tol = 2) {
    const uint8_t* p = img.At(x, y);
    EXPECT_NEAR(p[0], r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], b, tol) << "at " << x << "," << y;
}

bool Differs(const Image& img, int x0, int y0, int x1, int y1, Color from) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = img.At(x, y);
            if (std::abs(p[0] - int(from.r * 255)) > 30 || std::abs(p[1] - int(from.g * 255)) > 30) return true;
        }
    return false;
}

}  // namespace

TEST(SoftwareRender, DrawOrderTintAndHalfOpacity) {
    World w;
    Image img;
    ASSERT_TRUE(Corvala::Skerrit::App::RenderToImage(w.Render(), img));
    ASSERT_EQ(img.width, kW);
    ExpectPixel(img, 10, 10, 26, 51, 102);         // clear colour
    ExpectPixel(img, 294, 480, 255, 0, 0);         // red over green: higher order wins
    ExpectPixel(img, 344, 480, 0, 200, 0);         // grey 200 tinted green
    ExpectPixel(img, 246, 480, 0, 0, 255);         // blue over red: same order, later object
    ExpectPixel(img, 190, 800, 255, 128, 0);       // button, away from its caption
    ExpectPixel(img, 150, 140, 140, 153, 179, 3);  // white at 0.5 over the clear colour
    EXPECT_TRUE(Differs(img, 170, 30, 370, 80, kClear)) << "the label left no mark";
}

TEST(SoftwareRender, NoFontMeansNoTextAndOneLine) {
    const char* old = std::getenv("XDG_DATA_DIRS");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_DIRS", "/nonexistent-skerrit-fonts", 1);
    World w;
    Image img;
    bool ok;
    {
        LogCapture log;
        Log::SetEcho(false);
        ok = Corvala::Skerrit::App::RenderToImage(w.Render(), img, "/nonexistent-skerrit-fonts/none.ttf");
        Log::SetEcho(true);
        int fontLines = 0, noneFound = 0;
        for (auto& l : log.Lines()) {
            if (l.text.find("font") != std::string::npos) ++fontLines;
            if (l.text.rfind("no font found", 0) == 0) ++noneFound;
        }
        EXPECT_EQ(fontLines, 2);  // the named file cannot be read; then none is found
        EXPECT_EQ(noneFound, 1);
    }
    if (old)
        setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(Differs(img, 170, 30, 370, 80, kClear));
    ExpectPixel(img, 294, 480, 255, 0, 0);
}

TEST(SoftwareRender, ScreenshotStepsTheGameAndWritesAPng) {
    auto path = std::filesystem::temp_directory_path() / ("skerrit-shot-" + std::to_string(::getpid()) + ".png");
    Handles h;
    int frames = 0;
    Corvala::Skerrit::App::WorldOptions wo;
    wo.width = 270;
    wo.height = 480;
    Corvala::Skerrit::App::World world(std::move(wo));
    world.Load([&](Scene& s) { Build(s, h); });
    world.runtime().afterFrame = [&] { ++frames; };
    ASSERT_EQ(Corvala::Skerrit::App::RenderScreenshot(path.string(), 5, world), 0);
    EXPECT_EQ(frames, 5);
    std::string error;
    const auto shot = Corvala::Testing::ReadPng(path, &error);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot) << error;
    EXPECT_TRUE(shot->rgba8);
    ASSERT_EQ(shot->image.width, 270);
    ASSERT_EQ(shot->image.height, 480);
    ExpectPixel(shot->image, 5, 5, 26, 51, 102);  // clear colour
    EXPECT_NE(Corvala::Skerrit::App::RenderScreenshot("/nonexistent-dir/x.png", 1, world), 0);
}

// The command line end to end: the game itself, at the size asked for.
TEST(SoftwareRender, ScreenshotCommandWritesAPngOfTheRequestedSize) {
    Corvala::Testing::TempDir dir;
    const auto path = dir.Path() / "shot.png";
    const std::string command =
        std::string(SKERRIT_BINARY) + " --screenshot '" + path.string() + "' --frames 2 --size 108x192 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string error;
    const auto shot = Corvala::Testing::ReadPng(path, &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_TRUE(shot->rgba8);
    EXPECT_EQ(shot->image.width, 108);
    EXPECT_EQ(shot->image.height, 192);

    const std::string missing = std::string(SKERRIT_BINARY) + " --screenshot '" +
                                (dir.Path() / "no" / "shot.png").string() +
                                "' --frames 1 --size 108x192 >/dev/null 2>&1";
    EXPECT_NE(std::system(missing.c_str()), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "only the first shot";
}

#endif
