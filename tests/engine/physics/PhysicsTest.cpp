// Ray casts with a left-out collider, trigger contacts reported once, and the camera.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

// Builds small scenes in an engine harness and checks ray casts, trigger contacts, camera mapping
// and sprite culling against numbers that can be worked out by hand. Scenes are filled inside the
// Load callback, and raw pointers to the components made there are used afterwards to move,
// disable or query them. The counter tallies the contact calls that reach its own object, so one
// on each side of a pair shows who was told. Those tallies are read only after a Step, which is
// what brings the calls about.
class ContactCounter : public Component {
public:
    int enters = 0;
    void OnContactBegin(Collider*) override { ++enters; }
};

BoxCollider* Box(Scene& s, const char* name, Vec3 pos, Vec2 size, bool trigger = false) {
    SceneObject* o = s.CreateObject(name);
    o->transform()->SetPosition(pos);
    auto* b = o->Add<BoxCollider>();
    b->size = size;
    b->trigger = trigger;
    return b;
}

TEST(PhysicsTest, RayFindsNearestColliderAndLeavesOutTheGivenOne) {
    EngineHarness w;
    BoxCollider *self = nullptr, *ground = nullptr, *deeper = nullptr, *zone = nullptr;
    w.Load([&](Scene& s) {
        self = Box(s, "self", {0, 0.5f, 0}, {1, 1});
        ground = Box(s, "ground", {0, -0.2f, 0}, {2, 0.4f});
        deeper = Box(s, "deeper", {0, -0.8f, 0}, {2, 0.4f});
        zone = Box(s, "zone", {0, 0, 0}, {10, 10}, true);
    });
    // The ray runs down from y = 0.5, the middle of self. The ground's top is at -0.2 + 0.4 / 2 =
    // 0, hence the distance 0.5. The zone also holds the start point and would win at 0 if
    // triggers counted.
    auto hit = Physics::CastRay({0, 0.5f}, {0, -1}, 1, {self});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, ground) << "triggers and the left-out collider do not count";
    EXPECT_NEAR(hit.distance, 0.5f, 1e-5f);
    EXPECT_EQ(Physics::CastRay({0, 0.5f}, {0, -1}, 1).collider, self) << "a ray starting inside hits at 0";
    // With the ground out, the next top is at -0.8 + 0.2 = -0.6, which is 1.1 below the start:
    // past a reach of 1 but within 1.2.
    ground->object()->SetOwnActive(false);
    EXPECT_EQ(Physics::CastRay({0, 0.5f}, {0, -1}, 1, {self}).collider, nullptr) << "deeper is out of reach";
    EXPECT_EQ(Physics::CastRay({0, 0.5f}, {0, -1}, 1.2f, {self}).collider, deeper);
    deeper->SetEnabled(false);
    EXPECT_FALSE(Physics::CastRay({0, 0.5f}, {0, -1}, 5, {self}));
}

TEST(PhysicsTest, TriggerContactIsReportedOncePerOverlap) {
    EngineHarness w;
    BoxCollider *trigger = nullptr, *body = nullptr;
    ContactCounter *tc = nullptr, *bc = nullptr;
    w.Load([&](Scene& s) {
        trigger = Box(s, "trigger", {-5, 0, 0}, {1, 1}, true);
        tc = trigger->object()->Add<ContactCounter>();
        body = Box(s, "body", {0, 0, 0}, {1, 1});
        bc = body->object()->Add<ContactCounter>();
    });
    w.Step();
    EXPECT_EQ(tc->enters, 0);
    trigger->transform()->SetPosition({-0.5f, 0, 0});
    // The trigger now spans x from -1 to 0 and the body from -0.5 to 0.5. The overlap is left
    // standing, so a count above 1 would mean it is reported again while it lasts.
    w.Step(5);
    EXPECT_EQ(tc->enters, 1);
    EXPECT_EQ(bc->enters, 1) << "both sides hear of it";
    trigger->transform()->SetPosition({-5, 0, 0});
    // This step has to run while the boxes are apart; without it the jump to 0 could pass for the
    // same overlap going on.
    w.Step();
    trigger->transform()->SetPosition({0, 0, 0});
    w.Step();
    EXPECT_EQ(tc->enters, 2) << "a new overlap after a separation reports again";
    body->object()->SetOwnActive(false);
    w.Step();
    body->object()->SetOwnActive(true);
    w.Step();
    EXPECT_EQ(tc->enters, 3) << "a deactivated collider forgets its contacts";
}

TEST(PhysicsTest, CameraMapsWorldAndScreen) {
    EngineHarness::Options o;
    o.width = 1000;
    o.height = 2000;
    EngineHarness w(std::move(o));
    Camera* cam = nullptr;
    w.Load([&](Scene& s) {
        SceneObject* c = s.CreateObject("cam");
        c->transform()->SetPosition({10, 5, -10});
        cam = c->Add<Camera>();
        cam->halfHeight = 10;
    });
    EXPECT_EQ(Camera::Main(), cam);
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
    // Half the width is 10 * 0.5 = 5, so around the camera the view runs from 5 to 15 in x and
    // from -5 to 15 in y.
    Rect2 view = cam->ViewRect();
    EXPECT_FLOAT_EQ(view.min.x, 5);
    EXPECT_FLOAT_EQ(view.max.y, 15);
    // World y grows upwards and screen y downwards, so the view's top left corner is pixel (0, 0).
    Vec3 s = cam->WorldToScreen({5, 15, 0});
    EXPECT_NEAR(s.x, 0, 1e-3f);
    EXPECT_NEAR(s.y, 0, 1e-3f);
    Vec3 back = cam->ScreenToWorld({500, 1000, 0});
    EXPECT_NEAR(back.x, 10, 1e-4f);
    EXPECT_NEAR(back.y, 5, 1e-4f);
    auto planes = cam->FrustumPlanes();
    // Plane 0 is the view's left side, x = 5, and its positive side faces into the view.
    EXPECT_GT(planes[0].Side({6, 5, 0}), 0);
    EXPECT_LT(planes[0].Side({4, 5, 0}), 0);
}

TEST(PhysicsTest, SpriteVisibilityIsAFrustumTestOfItsBounds) {
    EngineHarness w;  // 1080x1920
    SpriteDrawer* r = nullptr;
    w.Load([&](Scene& s) {
        SceneObject* c = s.CreateObject("cam");
        c->transform()->SetPosition({0, 0, -10});
        c->Add<Camera>()->halfHeight = 10;  // half-width 5.625
        SceneObject* o = s.CreateObject("sprite");
        r = o->Add<SpriteDrawer>();
        r->sprite = Sprite::Make("box", Image(100, 100), 100);  // one unit square
    });
    const Camera& cam = *Camera::Main();
    // The sprite reaches 0.5 from its middle, so it leaves the view past 5.625 + 0.5 = 6.125
    // sideways and past 10.5 vertically. The last case is centred and fails on depth alone.
    const std::pair<Vec3, bool> cases[] = {{{0, 0, 0}, true},      {{6.1f, 0, 0}, true},    {{6.2f, 0, 0}, false},
                                           {{0, -10.4f, 0}, true}, {{0, -10.6f, 0}, false}, {{0, 0, 5000}, false}};
    for (auto [pos, visible] : cases) {
        r->transform()->SetPosition(pos);
        EXPECT_EQ(r->IsVisibleFrom(cam), visible) << pos.x << "," << pos.y << "," << pos.z;
    }
}

}  // namespace
