// The backdrop in the real scene: the hop reaches the decor, which shows from the first frame
// behind the staircase and keeps its number; the spike wall covers every view the chase
// reaches, on tall, squarer and wide windows; the palette keeps the staircase, the block and
// the HUD readable; a new launch opens in the colour last shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/store/StorageBackend.h"
#include "engine/ui/Text.h"
#include "game/backdrop/ColorManager.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/level/DiamondLogic.h"
#include "game/support/LiveGame.h"
#include "game/ui/CanvasManager.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using namespace Corvala::Skerrit;
using SkerritTest::LiveGame;
using Options = Corvala::Skerrit::App::HeadlessHost::Options;

namespace {

std::vector<ParallaxSprite*> ActiveDecor(const GameManager& gm) {
    std::vector<ParallaxSprite*> out;
    for (auto& r : gm.paralaxSpriteList)
        if (r && r->object()->activeInTree()) out.push_back(r.get());
    return out;
}

bool StepAt(const LiveGame& g, int steps) {
    const Vec3 p = g.pos();
    return g.PlatformAt(p.x + 3.f * float(steps), p.y - 0.5f + 2.f * float(steps)) != nullptr;
}

// Hops as soon as a hop can start, long whenever two steps ahead stands a platform: the
// fastest climb there is, which pulls the view out to its widest.
void HopWhenever(LiveGame& g) {
    if (g.player->isMoving() || g.player->isGameOver) return;
    if (StepAt(g, 2))
        g.world.TapRight();
    else
        g.world.TapLeft();
}

Camera* MainCamera(LiveGame& g) { return Camera::Main(g.world.scene()); }

}  // namespace

TEST(BackdropScene, EveryHopReachesTheDecorWithItsTimeDistancesAndArc) {
    LiveGame g;
    g.world.Step(30);
    g.world.TapLeft();
    g.world.Step(20);
    g.world.TapRight();
    g.world.Step(20);
    std::vector<std::vector<double>> hops;
    for (const auto& r : g.events.raises)
        if (r.name == "OnPlayerJump") hops.push_back(r.args);
    ASSERT_EQ(hops.size(), 2u);
    const std::vector<double> expected[] = {{0.12, 3, 2, 0.2}, {0.12, 6, 4, 0.2}};
    for (int i = 0; i < 2; ++i)
        for (int a = 0; a < 4; ++a)
            EXPECT_NEAR(hops[size_t(i)][size_t(a)], expected[i][size_t(a)], 1e-6) << i << " " << a;
}

TEST(BackdropScene, DecorShowsFromTheFirstFrameBehindTheStaircaseAndKeepsItsNumber) {
    LiveGame g;
    g.world.Step(1);
    const auto first = ActiveDecor(*g.gm);
    ASSERT_GE(first.size(), 1u);
    const int stepOrder = g.gm->obstacleRectangleList[0]->Get<SpriteDrawer>()->drawOrder;
    for (auto* d : first) {
        EXPECT_TRUE(d->IsVisibleByCam());
        EXPECT_LT(d->rend->drawOrder, stepOrder);
    }

    // A hundred hops: every sprite that slides out is replaced by one, none is lost or added.
    int hops = 0;
    std::vector<Vec3> start;
    for (auto* d : first) start.push_back(d->transform()->position());
    for (int f = 0; hops < 100 && f < 3000; ++f) {
        if (f % 10 == 0 && !g.player->isMoving() && !g.player->isGameOver) {
            StepAt(g, 1) ? g.world.TapLeft() : g.world.TapRight();
            ++hops;
        }
        g.world.Step(1);
        ASSERT_EQ(ActiveDecor(*g.gm).size(), first.size()) << "frame " << f;
    }
    ASSERT_FALSE(g.player->isGameOver);
    EXPECT_EQ(g.events.Count("OnPlayerJump"), 100);
    EXPECT_EQ(g.gm->paralaxSpriteList.size(), 50u) << "the pool made up front is enough";
    for (auto* d : ActiveDecor(*g.gm)) EXPECT_LT(d->rend->drawOrder, stepOrder);
}

TEST(BackdropScene, TheSpikeWallCoversTheViewAtEveryZoomOnEveryWindowShape) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1080, 1920}, {1536, 2048}, {1920, 1080}};  // 9:16, 3:4, 16:9
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Options o;
        o.width = c.width;
        o.height = c.height;
        LiveGame g(std::move(o));
        g.world.Step(1);
        Transform* row = g.wall->spikes.get();
        ASSERT_EQ(row->childCount(), 201);
        for (int i = 0; i < 201; ++i) EXPECT_EQ(row->ChildAt(i)->Get<SpriteDrawer>()->drawOrder, i + 5);
        const SpriteDrawer* lowest = g.wall->l.front()->Get<SpriteDrawer>();
        const SpriteDrawer* highest = g.wall->l.back()->Get<SpriteDrawer>();
        const SpriteDrawer* body = g.world.scene().Find("Body")->Get<SpriteDrawer>();
        Camera* cam = MainCamera(g);

        int uncovered = 0;
        long long firstUncovered = -1;
        float widest = 0;
        for (int f = 0; f < 60 * 40; ++f) {
            if (f > 90) HopWhenever(g);
            g.world.Step(1);
            const Rect2 view = cam->ViewRect();
            widest = std::max(widest, cam->halfHeight);
            const bool covered = lowest->bounds().min.y <= view.min.y && highest->bounds().max.y >= view.max.y &&
                                 body->bounds().min.x <= view.min.x && body->bounds().min.y <= view.min.y &&
                                 body->bounds().max.y >= view.max.y;
            if (!covered && uncovered++ == 0) firstUncovered = f;
        }
        EXPECT_FALSE(g.player->isGameOver);
        EXPECT_GT(widest, 70) << "the chase reached its widest zoom";
        EXPECT_EQ(uncovered, 0) << "first at frame " << firstUncovered;
    }
}

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }
float Contrast(Color a, Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
// `top` laid over an opaque `under`, by its alpha.
Color Over(Color under, Color top) {
    const float a = top.a;
    return {under.r * (1 - a) + top.r * a, under.g * (1 - a) + top.g * a, under.b * (1 - a) + top.b * a, 1};
}

// What a sprite shows where it is opaque: the mean of those pixels times its tint.
Color Shown(const SpriteDrawer& r) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    const Image& img = *r.sprite->pixels();
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        if (img.rgba[i + 3] < 250) continue;
        for (int k = 0; k < 3; ++k) sum[k] += img.rgba[i + size_t(k)] / 255.0;
        ++n;
    }
    return Color(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)) * r.color;
}

// A backdrop sprite at its strongest: its tint at its most opaque pixel.
Color Layer(const SpriteDrawer& r) {
    int maxAlpha = 0;
    for (size_t i = 3; i < r.sprite->pixels()->rgba.size(); i += 4)
        maxAlpha = std::max(maxAlpha, int(r.sprite->pixels()->rgba[i]));
    return {r.color.r, r.color.g, r.color.b, r.color.a * float(maxAlpha) / 255};
}

}  // namespace

// Checked for each palette colour as it is and at its lightest under the backdrop: the glow's
// centre, with none, one or two decor sprites over it (the decor darkens, so the glow alone
// is the lightest today, but a lighter decor would be caught). Against the accessibility
// guidelines' levels: 7:1 for the white HUD text on the bare colour and 4.5:1 for every text
// everywhere; 4.5:1 for the steps, on which everything depends; 3:1, the level for graphics,
// for the block, the diamonds and the spikes.
TEST(BackdropScene, ThePaletteKeepsTheStaircaseTheBlockAndTheHudReadable) {
    LiveGame g;
    const auto* colours = g.world.scene().FindFirst<ColorManager>();
    ASSERT_NE(colours, nullptr);
    ASSERT_GE(colours->colors.size(), 4u);
    PlatformLogic* platform = g.gm->obstacleRectangleList[0].get();
    const SpriteDrawer* glow = MainCamera(g)->transform()->Find("Glow")->Get<SpriteDrawer>();
    const SpriteDrawer* decor = g.gm->paralaxSpriteTemplate->Get<SpriteDrawer>();

    struct Shape {
        const char* what;
        Color colour;
        float atLeast;
    };
    const std::vector<Shape> shapes = {
        {"step", Shown(*platform->Get<SpriteDrawer>()), 4.5f},
        {"diamond", Shown(*platform->diamond->Get<SpriteDrawer>()), 3},
        {"spike", Shown(*g.wall->spikeToClone->Get<SpriteDrawer>()), 3},
        {"block", Shown(*g.player->spriteTransform->Get<SpriteDrawer>()), 3},
    };
    const auto texts = g.world.scene().FindAll<Text>();
    ASSERT_FALSE(texts.empty());

    for (const Color& bare : colours->colors) {
        SCOPED_TRACE(::testing::Message() << bare.r << " " << bare.g << " " << bare.b);
        Color lightened = Over(bare, Layer(*glow));
        Color under = lightened;
        for (int layers = 0; layers < 2; ++layers) {
            under = Over(under, Layer(*decor));
            if (Luminance(under) > Luminance(lightened)) lightened = under;
        }
        for (const Shape& s : shapes) {
            EXPECT_GE(Contrast(s.colour, bare), s.atLeast) << s.what;
            EXPECT_GE(Contrast(s.colour, lightened), s.atLeast) << s.what << " lightened";
        }
        for (const Text* t : texts) {
            if (t->text.empty()) continue;
            EXPECT_GE(Contrast(Over(bare, t->color), bare), t->color.a >= 1 ? 7.f : 4.5f) << t->text;
            EXPECT_GE(Contrast(Over(lightened, t->color), lightened), 4.5f) << t->text << " lightened";
        }
    }
}

TEST(BackdropScene, ANewLaunchOpensInTheColourLastShown) {
    Corvala::Testing::TempDir dir;
    Color shown;
    {
        Options o;
        o.storage = std::make_unique<FileStorage>(dir.Path());
        LiveGame g(std::move(o));
        g.world.Step(30);
        g.world.TapLeft();  // the run starts, and with it the colour's first hold and fade
        g.world.StepSeconds(13.5f);
        shown = MainCamera(g)->clearColor;
        const auto& palette = g.world.scene().FindFirst<ColorManager>()->colors;
        EXPECT_NE(std::find(palette.begin(), palette.end(), shown), palette.end());
        g.world.Quit();
    }
    Options o;
    o.storage = std::make_unique<FileStorage>(dir.Path());
    LiveGame next(std::move(o));
    EXPECT_EQ(MainCamera(next)->clearColor, shown);
}

// Restart stops every tween at the press, so a fade stops halfway; the next scene opens in
// that in-between colour, not in the one the fade was heading for.
TEST(BackdropScene, ARestartOpensInTheColourShownAtThePress) {
    LiveGame g;
    MainCamera(g)->clearColor = Color(0.5f, 0.2f, 0.1f);  // off the palette: the fade is visible
    g.world.Step(30);
    g.world.TapLeft();
    g.world.StepSeconds(11.5f);  // halfway through the first fade (the wall has long ended the run)
    const Color atPress = MainCamera(g)->clearColor;
    const auto& palette = g.world.scene().FindFirst<ColorManager>()->colors;
    ASSERT_EQ(std::find(palette.begin(), palette.end(), atPress), palette.end());
    ASSERT_NE(atPress, Color(0.5f, 0.2f, 0.1f));
    g.world.scene().FindFirst<CanvasManager>()->OnClickedRestart();
    g.world.Step(1);
    EXPECT_EQ(MainCamera(g)->clearColor, atPress) << "frozen";
    const auto loads = g.events.Count("OnAnimationTransitionOutStart");
    for (int f = 0; f < 600 && g.events.Count("OnAnimationTransitionOutStart") == loads; ++f) g.world.Step(1);
    ASSERT_GT(g.events.Count("OnAnimationTransitionOutStart"), loads) << "the scene was loaded again";
    EXPECT_EQ(MainCamera(g)->clearColor, atPress);
}
