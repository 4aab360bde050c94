// The decor: a sprite's slide at a hop, its recycling once out of view, the pool behind it,
// the view filled at the start, the stretched background and the drifting strip.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/HeadlessHost.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/backdrop/Parallaxing.h"
#include "game/backdrop/ResizeBackgroundSize.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerManager.h"
#include "game/support/LevelScene.h"
#include "game/support/RaiseAsOwner.h"

using namespace Corvala::Engine;
using namespace Corvala::Skerrit;
using Corvala::Skerrit::App::HeadlessHost;
using Corvala::Skerrit::Testing::RaiseAsOwner;

namespace {

constexpr float kHalfHeight = 15;
constexpr float kViewHeight = 2 * kHalfHeight;
// A 1080 x 1920 screen gives 30 * 0.5625 = 16.875 units, so the side edges lie at -8.4375 and
// 8.4375.
constexpr float kViewWidth = kViewHeight * 1080.f / 1920.f;
constexpr float kDecorSize = 2;  // world units at scale 1

// The picture is 2 x 2 pixels and the last argument is pixels per unit: size 2 gives 1 pixel per
// unit and a 2 unit square, size 1 gives 2 and a 1 unit square.
std::shared_ptr<const Sprite> Square(float size) { return Sprite::Make("square", Image(2, 2), 2 / size); }

// Plain pointers to what Load creates; they own nothing and are null until it has run.
struct DecorScene {
    Camera* cam = nullptr;
    GameManager* gm = nullptr;
    PlayerManager* player = nullptr;
};

// A camera at the origin, the player at the origin, and a run controller whose staircase is
// laid out far away and whose decor template is a 2 x 2 square.
DecorScene Load(HeadlessHost& w, float gmZ = 0) {
    DecorScene h;
    w.Load([&](Scene& s) {
        SceneObject* camObj = s.CreateObject("Camera");
        camObj->transform()->SetPosition({0, 0, -10});
        h.cam = camObj->Add<Camera>();
        h.cam->halfHeight = kHalfHeight;
        SceneObject* player = s.CreateObject("Player");
        h.player = player->Add<PlayerManager>();
        h.player->ownCollider = player->Add<BoxCollider>();
        SceneObject* decor = s.CreateObject("Decor");
        decor->SetOwnActive(false);
        auto* r = decor->Add<SpriteDrawer>();
        r->sprite = Square(kDecorSize);
        decor->Add<ParallaxSprite>()->rend = r;
        SceneObject* gmObj = s.CreateObject("GameManager");
        // This depth decides whether the decor can be seen at all: at 0 it is in front of the
        // camera, at 5000 it is out of range.
        gmObj->transform()->SetPosition({0, 0, gmZ});
        h.gm = gmObj->Add<GameManager>();
        // These fields have to be filled inside the load callback, because the view is already
        // filled with decor when the load returns, before any step.
        h.gm->obstacleRectangleTemplate = TestScene::MakePlatformTemplate(s, player);
        h.gm->lastPos = {-1000, -1000};
        h.gm->paralaxSpriteTemplate = decor;
    });
    return h;
}

// Keeps pool order, which the tests rely on when they take the first entry. An empty slot is
// skipped, and so is a sprite that is off through a parent.
std::vector<ParallaxSprite*> Active(const GameManager& gm) {
    std::vector<ParallaxSprite*> out;
    for (auto& r : gm.paralaxSpriteList)
        if (r && r->object()->activeInTree()) out.push_back(r.get());
    return out;
}

// Clears what the start put up, then places one sprite.
ParallaxSprite* PlaceOne(GameManager& gm, Vec3 at, float scale) {
    // With all of them off, the pool hands out its first sprite and a later count of active
    // sprites starts from one.
    for (auto* p : Active(gm)) p->object()->SetOwnActive(false);
    ParallaxSprite* p = gm.GetParallaxSprite();
    // Scale and place are set while the sprite is still off; it is switched on last, since the
    // pool hands it out inactive.
    p->transform()->SetLocalScale({scale, scale, 0});
    p->transform()->SetPosition(at);
    p->object()->SetOwnActive(true);
    return p;
}

// The arguments are the hop's duration of 0.12 s, its x and y distance and the height of its arc,
// 0.2.
void Hop(float dx, float dy) { RaiseAsOwner(PlayerManager::OnPlayerJump, 0.12f, dx, dy, 0.2f); }

}  // namespace

TEST(DecorSlide, AgainstTheHopByItsDepthAndForAsLongDippingByTheArc) {
    struct Case {
        float scale, dx, dy;
    };
    const Case cases[] = {{1, 1.5f, 2}, {2, 3, 2}, {0.5f, 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        HeadlessHost w;
        DecorScene h = Load(w);
        w.Step(1);
        ParallaxSprite* p = PlaceOne(*h.gm, {1, 1, 0}, c.scale);
        // The sprite moves against the hop by its scale: scale 2 with a hop of 3 by 2 goes from
        // (1, 1) to (-5, -3).
        const Vec2 end{1 - c.scale * c.dx, 1 - c.scale * c.dy};
        Hop(c.dx, c.dy);

        // Truncated on purpose to stop just short of the end: scale 1 lasts 7.2 frames and gives
        // 7, scale 2 lasts 14.4 and gives 14, scale 0.5 lasts 3.6 and gives 3.
        const int slideFrames = int(c.scale * 0.12f * 60);  // the slide ends in the frame after
        float lowest = 1;
        for (int f = 0; f < slideFrames; ++f) {
            w.Step(1);
            lowest = std::min(lowest, p->transform()->position().y);
        }
        EXPECT_GT(p->transform()->position().x, end.x + 1e-4f) << "still sliding";
        // Thirty more frames outlast the longest slide. The lowest point is still tracked, because
        // the sprite drops below its final height before it settles: for scale 1 down to -1.2,
        // then back to -1.
        for (int f = 0; f < 30; ++f) {
            w.Step(1);
            lowest = std::min(lowest, p->transform()->position().y);
        }
        EXPECT_NEAR(p->transform()->position().x, end.x, 1e-5f);
        EXPECT_NEAR(p->transform()->position().y, end.y, 1e-5f);
        EXPECT_NEAR(lowest, end.y - 0.2f, 1e-5f) << "the dip is the arc's height whatever the depth";
        EXPECT_TRUE(p->object()->activeInTree());
    }
}

TEST(DecorSlide, ASpriteSwitchedOffMidSlideComesBackStill) {
    HeadlessHost w;
    DecorScene h = Load(w);
    w.Step(1);
    // At scale 3 the slide takes 0.36 s, about 22 frames, so after 5 frames it is well under way.
    ParallaxSprite* p = PlaceOne(*h.gm, {0, 0, 0}, 3);
    Hop(3, 2);
    w.Step(5);
    const Vec3 there = p->transform()->position();
    p->object()->SetOwnActive(false);
    p->object()->SetOwnActive(true);
    // Long enough for the rest of the slide to show if switching off had merely paused it.
    w.Step(60);
    EXPECT_EQ(p->transform()->position(), there);
}

TEST(DecorRecycle, AtTheEndOfItsSlideAnUnseenSpriteMakesWayForExactlyOneAhead) {
    struct Case {
        const char* what;
        float startX;
        bool staysPut;
    };
    // The view is 16.9 units wide: its left edge is at -8.4.
    const Case cases[] = {{"still in view", 0, true}, {"out of view on the left", -8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost w;
        DecorScene h = Load(w);
        w.Step(1);
        // At -8 the 2 unit square spans -9 to -7 and still crosses the left edge. The hop takes it
        // to -11, where its right side at -10 is outside; from 0 it only reaches -3 and stays in
        // view.
        ParallaxSprite* p = PlaceOne(*h.gm, {c.startX, 0, 0}, 1);
        ASSERT_TRUE(p->IsVisibleByCam());
        Hop(3, 2);
        w.Step(20);
        auto active = Active(*h.gm);
        // One active sprite means the old one went off and a single new one came on, not one for
        // each frame it was unseen.
        ASSERT_EQ(active.size(), 1u);
        const Vec3 at = active[0]->transform()->position();
        if (c.staysPut) {
            EXPECT_EQ(active[0], p);
            EXPECT_NEAR(at.x, c.startX - 3, 1e-5f);
            continue;
        }
        // Placed ahead of the player (at the origin): past half a view and its own width
        // times its scale to the right, up to half a view above.
        const float s = active[0]->smoothing();
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 5);
        // The width is s * kDecorSize, multiplied by the scale once more. For s = 1 the range is
        // 10.4375 to 18.875, so even the nearest sprite has its left side at 9.4375, beyond the
        // view's edge.
        EXPECT_GE(at.x, kViewWidth / 2 + s * s * kDecorSize - 1e-4f);
        EXPECT_LE(at.x, kViewWidth + s * s * kDecorSize + 1e-4f);
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.y, kViewHeight / 2);
        EXPECT_FALSE(active[0]->IsVisibleByCam()) << "it comes in with the next hops";
    }
}

TEST(DecorPool, HandsOutAnIdleSpriteAndGrowsOnlyWhenNoneIsLeft) {
    HeadlessHost w;
    DecorScene h = Load(w);
    ASSERT_EQ(h.gm->paralaxSpriteList.size(), 50u);
    // No idle sprite is left, which forces the next request to enlarge the pool.
    for (auto& r : h.gm->paralaxSpriteList) r->object()->SetOwnActive(true);
    ParallaxSprite* extra = h.gm->GetParallaxSprite();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(h.gm->paralaxSpriteList.size(), 51u);
    EXPECT_EQ(extra, h.gm->paralaxSpriteList.back().get());
    // A new sprite comes back switched off like a reused one, so the caller must switch it on
    // after placing it.
    EXPECT_FALSE(extra->object()->activeInTree());
    EXPECT_EQ(extra->object()->transform()->parent(), h.gm->transform()) << "a child of the run controller";

    // Being handed out does not reserve a sprite. Until the caller switches it on, the next
    // request returns the same one.
    EXPECT_EQ(h.gm->GetParallaxSprite(), extra) << "idle, so handed out again";
    h.gm->paralaxSpriteList[7]->object()->SetOwnActive(false);
    EXPECT_EQ(h.gm->GetParallaxSprite(), h.gm->paralaxSpriteList[7].get()) << "the first idle one, in pool order";
    EXPECT_EQ(h.gm->paralaxSpriteList.size(), 51u);
}

TEST(DecorSpawn, FillsTheViewFromItsLeftEdgeUntilTheFirstUnseenSprite) {
    // Scales and spacing are random, so the limits are checked over twenty seeds rather than
    // against one layout.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        HeadlessHost::Options o;
        o.seed = seed;
        HeadlessHost w(std::move(o));
        DecorScene h = Load(w);
        auto active = Active(*h.gm);
        ASSERT_GE(active.size(), 1u);
        ASSERT_LE(active.size(), 10u);
        // The fill starts at the pool's first sprite and centres it on the left edge, so half of
        // it is in view whatever its scale.
        EXPECT_EQ(active[0], h.gm->paralaxSpriteList[0].get());
        EXPECT_FLOAT_EQ(active[0]->transform()->position().x, -kViewWidth / 2);
        for (auto* p : active) {
            EXPECT_TRUE(p->IsVisibleByCam());
            const float s = p->smoothing();
            EXPECT_GE(s, 0.3f);
            EXPECT_LE(s, 3);
            // Large ones in front of small ones.
            if (s > 1) {
                EXPECT_GE(p->rend->drawOrder, 1);
                // The order is the scale with its fraction cut off: 2.7 gives 2, and anything from
                // just above 1 up to 2 gives 1.
                EXPECT_EQ(p->rend->drawOrder, int(s)) << s;
            } else {
                EXPECT_LE(p->rend->drawOrder, 0);
            }
        }
    }

    // Out of the camera's depth range even the first sprite is unseen: nothing stays up.
    HeadlessHost w;
    DecorScene h = Load(w, 5000);
    EXPECT_TRUE(Active(*h.gm).empty());
}

TEST(ResizeBackground, StretchesEachAxisToTheView) {
    HeadlessHost::Options o;
    // The screen's 900 / 1600 is 0.5625, which turns the view height of 5.625 into a width of
    // 3.1640625.
    o.width = 900;
    o.height = 1600;
    HeadlessHost w(std::move(o));
    Transform *stretched = nullptr, *bare = nullptr;
    w.Load([&](Scene& s) {
        s.CreateObject("Camera")->Add<Camera>()->halfHeight = 2.8125f;  // a view of 3.1640625 x 5.625
        SceneObject* bg = s.CreateObject("Background");
        bg->transform()->SetLocalScale({3, 3, 3});
        bg->Add<SpriteDrawer>()->sprite = Sprite::Make("two by one", Image(2, 1), 1);
        bg->Add<ResizeBackgroundSize>();
        stretched = bg->transform();
        SceneObject* none = s.CreateObject("No sprite");
        none->transform()->SetLocalScale({3, 3, 3});
        none->Add<ResizeBackgroundSize>();
        bare = none->transform();
    });
    w.Step(1);
    // The picture is 2 units wide and 1 high, so x is 3.1640625 / 2 and y is 5.625 / 1. The
    // starting scale of 3 has no part in the result.
    EXPECT_NEAR(stretched->localScale().x, 1.58203125f, 1e-5f);
    EXPECT_NEAR(stretched->localScale().y, 5.625f, 1e-5f);
    // Depth is not stretched but set to 1, replacing the 3 given above.
    EXPECT_EQ(stretched->localScale().z, 1);
    EXPECT_EQ(bare->localScale(), Vec3(3, 3, 3)) << "no sprite renderer, nothing to do";
}

namespace {

// parts follows the order of the x values passed to LoadStrip, not their order from left to right,
// so an index still names the same part after it has been moved.
struct StripScene {
    Transform* cam = nullptr;
    Parallaxing* strip = nullptr;
    std::vector<Transform*> parts;
};

// A camera at the origin with a view of 5.6 x 10; the strip's parts are 1 x 1 squares at
// the given local x, and one child without a renderer.
StripScene LoadStrip(HeadlessHost& w, std::vector<float> partsAt, bool looping) {
    StripScene h;
    w.Load([&](Scene& s) {
        SceneObject* camObj = s.CreateObject("Camera");
        camObj->transform()->SetPosition({0, 0, -10});
        camObj->Add<Camera>()->halfHeight = 5;
        h.cam = camObj->transform();
        SceneObject* strip = s.CreateObject("Strip");
        strip->transform()->SetPosition({0, 2, 0});
        // It lies further left than any part used here, so a strip that counted it would pick it
        // first when looking for the leftmost unseen part.
        s.CreateObject("No picture", strip)->transform()->SetLocalPosition({-30, 0, 0});
        for (float x : partsAt) {
            SceneObject* part = s.CreateObject("Part", strip);
            part->transform()->SetLocalPosition({x, 0, 0});
            part->Add<SpriteDrawer>()->sprite = Square(1);
            h.parts.push_back(part->transform());
        }
        h.strip = strip->Add<Parallaxing>();
        h.strip->isLooping = looping;
    });
    return h;
}

}  // namespace

TEST(ParallaxStrip, StaysWithAStillCameraAndDriftsAgainstAMovingOne) {
    HeadlessHost w;
    StripScene h = LoadStrip(w, {0}, false);
    w.Step(60);
    EXPECT_EQ(h.strip->transform()->position(), Vec3(0, 2, 0));
    // The camera moves before each step, so every frame sees a shift of 0.1. That moves the strip
    // 100 * 0.1 / 60, about 0.167 to the left, and 1.67 over the ten frames.
    for (int f = 0; f < 10; ++f) {
        h.cam->Translate({0.1f, 0, 0});
        w.Step(1);
    }
    // Each frame it closes 1/60 of a gap of 100 times the camera's step.
    EXPECT_NEAR(h.strip->transform()->position().x, -10 * 100 * 0.1f / 60, 1e-4f);
    EXPECT_FLOAT_EQ(h.strip->transform()->position().y, 2);
}

TEST(ParallaxStrip, CarriesTheLeftmostUnseenPartToTheRightEndOneAFrame) {
    HeadlessHost w;
    // The x values are out of order on purpose: the strip has to go by position, not by child
    // order. The view reaches from -2.8125 to 2.8125, so only the parts at -10 and -20 are unseen.
    StripScene h = LoadStrip(w, {1, -10, 0, -20, 2}, true);
    w.Step(1);
    // The rightmost part stands at 2 and is 1 wide, which puts the moved one at 3. Its y is the
    // camera's 0 less the half height of 5, no longer the strip's 2.
    EXPECT_EQ(h.parts[3]->position(), Vec3(3, -5, 0)) << "to the last part's right, on the view's lower edge";
    EXPECT_EQ(h.parts[1]->position(), Vec3(-10, 2, 0)) << "one part a frame";
    w.Step(1);
    // The part moved in the frame before is now the rightmost, so this one goes to 3 + 1 = 4.
    EXPECT_EQ(h.parts[1]->position(), Vec3(4, -5, 0));
    // The leftmost part is now the one at 0, and as it can be seen the carrying stops.
    w.Step(30);
    EXPECT_EQ(h.parts[2]->position(), Vec3(0, 2, 0)) << "in view";
    ASSERT_EQ(h.strip->backgroundPart.size(), 5u) << "the child without a picture is no part";

    HeadlessHost still;
    // The part at -20 is as far out of view as the one moved first above; only the looping switch
    // differs.
    StripScene s = LoadStrip(still, {-20, 0}, false);
    still.Step(5);
    EXPECT_EQ(s.parts[0]->position(), Vec3(-20, 2, 0)) << "a strip that does not loop keeps its parts";
}
