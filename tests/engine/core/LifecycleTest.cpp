// Life-cycle order through building, activation, deactivation, cloning and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using Corvala::Testing::EngineHarness;

namespace {

// One log for all probes, so a test can compare the order of calls across objects, clones
// included. Entries read tag, dot, step name. It outlives each test, which is why the fixture
// empties it first and tests clear it again before the stretch they want to check.
std::vector<std::string> g_log;

// Every hook only appends to the shared log and builds its text when it is called, so an entry
// carries the tag the probe has at that moment. The two Refs exist for the clone test.
class Probe : public Component {
public:
    std::string tag;
    Ref<SceneObject> other;  // redirected by clones when it points inside
    Ref<Probe> sibling;
    void OnCreate() override { g_log.push_back(tag + ".OnCreate"); }
    void OnEnabled() override { g_log.push_back(tag + ".OnEnabled"); }
    void OnDisabled() override { g_log.push_back(tag + ".OnDisabled"); }
    void OnFirstFrame() override { g_log.push_back(tag + ".OnFirstFrame"); }
    void OnFrame() override { g_log.push_back(tag + ".OnFrame"); }
    void OnDestroyed() override { g_log.push_back(tag + ".OnDestroyed"); }
    // Logged as "Quit", not "OnQuit" like the other hooks; the quit test compares against that
    // exact text.
    void OnQuit() override { g_log.push_back(tag + ".Quit"); }
};

// The tag is set after Add returns, so this relies on OnCreate not running inside Add. That holds
// while Load is building the scene, which is where every caller uses it.
Probe* AddProbe(SceneObject* o, std::string tag) {
    auto* p = o->Add<Probe>();
    p->tag = std::move(tag);
    return p;
}

// The world is built before SetUp runs, so the clear also drops anything logged by its
// construction or by the previous test's teardown.
struct LifecycleTest : ::testing::Test {
    void SetUp() override { g_log.clear(); }
    EngineHarness world;
};

TEST_F(LifecycleTest, BuildWakesActiveObjectsThenStartsBeforeFirstUpdate) {
    world.Load([](Scene& s) {
        SceneObject* a = s.CreateObject("a");
        AddProbe(a, "a");
        SceneObject* b = s.CreateObject("b", a);
        AddProbe(b, "b");
        SceneObject* hidden = s.CreateObject("hidden");
        hidden->SetOwnActive(false);
        AddProbe(hidden, "h");
        EXPECT_TRUE(g_log.empty()) << "nothing runs while the scene is built";
    });
    // OnCreate and OnEnabled come as a pair for each object, parent before child, rather than all
    // the creates first. The inactive object contributes nothing, not even OnCreate.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnCreate", "a.OnEnabled", "b.OnCreate", "b.OnEnabled"}));
    g_log.clear();
    world.Step();
    // Both OnFirstFrame calls come before either OnFrame, so a component's frame code can count on
    // every other active one having started.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnFirstFrame", "b.OnFirstFrame", "a.OnFrame", "b.OnFrame"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesAtFirstActivationAndStartsOnce) {
    SceneObject* hidden = nullptr;
    world.Load([&](Scene& s) {
        hidden = s.CreateObject("hidden");
        hidden->SetOwnActive(false);
        AddProbe(hidden, "h");
    });
    world.Step();
    // A whole frame passes and the inactive probe still has not been created.
    EXPECT_TRUE(g_log.empty());
    hidden->SetOwnActive(true);
    hidden->SetOwnActive(false);
    hidden->SetOwnActive(true);
    // Activation calls the hooks at once, inside SetOwnActive, with no Step in between. OnCreate
    // belongs to the first activation only; the second brings just OnEnabled.
    EXPECT_EQ(g_log, (std::vector<std::string>{"h.OnCreate", "h.OnEnabled", "h.OnDisabled", "h.OnEnabled"}));
    g_log.clear();
    world.Step(2);
    // OnFirstFrame waits for the next frame and runs once although the object was enabled twice:
    // two steps give one OnFirstFrame and two OnFrame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"h.OnFirstFrame", "h.OnFrame", "h.OnFrame"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndDisabledComponentsDoNotUpdate) {
    SceneObject* parent = nullptr;
    Probe* child = nullptr;
    world.Load([&](Scene& s) {
        parent = s.CreateObject("p");
        child = AddProbe(s.CreateObject("c", parent), "c");
    });
    world.Step();
    g_log.clear();
    parent->SetOwnActive(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.OnDisabled"}));
    // Activity is two values: the child's own flag stays true, while its state in the tree follows
    // the parent. That is how reactivating the parent can bring the child back.
    EXPECT_FALSE(child->object()->activeInTree());
    EXPECT_TRUE(child->object()->ownActive());
    parent->SetOwnActive(true);
    // The parent is active again by now, so the silent step below is due to the component's own
    // switch alone. The clear drops what these two calls log.
    child->SetEnabled(false);
    g_log.clear();
    world.Step();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndRefsReadEmpty) {
    Ref<Probe> ref;
    Ref<SceneObject> objRef;
    world.Load([&](Scene& s) {
        SceneObject* o = s.CreateObject("o");
        ref = AddProbe(o, "o");
        objRef = o;
    });
    world.Step();
    // Called between frames, so the object still gets the whole next frame: OnFrame first, then
    // OnDisabled and OnDestroyed at its end.
    world.scene().Destroy(objRef.get());
    EXPECT_TRUE(ref) << "still alive until the frame ends";
    g_log.clear();
    world.Step();
    // Nobody reset these Refs; they read empty because their target is gone. A raw pointer kept
    // from the build would dangle here.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(g_log, (std::vector<std::string>{"o.OnFrame", "o.OnDisabled", "o.OnDestroyed"}));
}

TEST_F(LifecycleTest, CloneRedirectsInnerReferencesAndKeepsOuterOnes) {
    SceneObject *tpl = nullptr, *outside = nullptr;
    world.Load([&](Scene& s) {
        outside = s.CreateObject("outside");
        tpl = s.CreateObject("tpl");
        tpl->SetOwnActive(false);
        SceneObject* inner = s.CreateObject("inner", tpl);
        auto* root = AddProbe(tpl, "t");
        auto* innerProbe = AddProbe(inner, "i");
        // Two references point inside the template, one to an object and one to a component, and
        // the inner probe's points outside it. The clone must redirect the first two and leave the
        // third.
        root->other = inner;
        root->sibling = innerProbe;
        innerProbe->other = outside;
    });
    SceneObject* parent = world.scene().CreateObject("parent");
    // Parent at x 10 and template at local (1, 2, 0) put the clone at (11, 2, 0). Had the clone
    // kept the template's world position, it would read (1, 2, 0).
    parent->transform()->SetPosition({10, 0, 0});
    tpl->transform()->SetLocalPosition({1, 2, 0});
    g_log.clear();
    SceneObject* clone = world.scene().Clone(tpl, parent, false);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->ownActive()) << "a clone of an inactive template stays inactive";
    EXPECT_TRUE(g_log.empty());
    auto* cp = clone->Get<Probe>();
    SceneObject* cloneInner = clone->FindChild("inner");
    ASSERT_NE(cloneInner, nullptr);
    EXPECT_EQ(cp->other.get(), cloneInner);
    EXPECT_EQ(cp->sibling.get(), cloneInner->Get<Probe>());
    EXPECT_EQ(cloneInner->Get<Probe>()->other.get(), outside);
    EXPECT_EQ(cp->tag, "t") << "settings are copied";
    EXPECT_EQ(clone->transform()->position(), (Vec3{11, 2, 0})) << "local placement kept under the parent";
    // The inner object was active in itself all along, so this one call wakes the whole clone,
    // root first.
    clone->SetOwnActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"t.OnCreate", "t.OnEnabled", "i.OnCreate", "i.OnEnabled"}));
    // The template's own references are untouched.
    EXPECT_EQ(tpl->Get<Probe>()->other.get(), tpl->FindChild("inner"));
}

TEST_F(LifecycleTest, SearchesFollowHierarchyOrderAndActivity) {
    world.Load([](Scene& s) {
        SceneObject* root = s.CreateObject("root");
        AddProbe(s.CreateObject("x", root), "x");
        SceneObject* off = s.CreateObject("off", root);
        off->SetOwnActive(false);
        AddProbe(off, "off");
        AddProbe(s.CreateObject("y", root), "y");
    });
    SceneObject* root = world.scene().Find("root");
    ASSERT_NE(root, nullptr);
    auto active = root->FindAllInTree<Probe>(false);
    auto all = root->FindAllInTree<Probe>(true);
    ASSERT_EQ(active.size(), 2u);
    ASSERT_EQ(all.size(), 3u);
    // The full search lists x, off, y in hierarchy order, so the inactive probe sits at index 1
    // instead of being appended after the active ones.
    EXPECT_EQ(all[1]->tag, "off");
    EXPECT_EQ(world.scene().FindFirst<Probe>()->tag, "x");
    EXPECT_EQ(root->FindChild("y")->name, "y");
}

TEST_F(LifecycleTest, QuitRunsEveryQuitStepAndReloadReplacesTheSceneNextFrame) {
    int builds = 0;
    // The builder runs again on reload, so the counter it captures by reference must live until
    // then. Only the first build's "kept" is marked to survive; the second build makes an ordinary
    // one.
    world.Load([&](Scene& s) {
        ++builds;
        AddProbe(s.CreateObject("o"), "o");
        SceneObject* kept = s.CreateObject("kept");
        if (builds == 1) kept->KeepAcrossLoads();
    });
    world.Step();
    // This only files the request; the next Step runs the builder again.
    world.runtime().RequestReload();
    EXPECT_EQ(builds, 1) << "loading is asynchronous";
    world.Step();
    EXPECT_EQ(builds, 2);
    int kept = 0;
    // The comparison adds 1 for each root of that name: the survivor from build one plus the new
    // one from build two.
    for (auto& r : world.scene().roots()) kept += r->name == "kept";
    EXPECT_EQ(kept, 2) << "the kept object survives beside the new scene's one";
    g_log.clear();
    world.Quit();
    // One entry, not two: the first scene's "o" went with its scene, and neither "kept" object
    // carries a probe.
    EXPECT_EQ(g_log, (std::vector<std::string>{"o.Quit"}));
}

}  // namespace
