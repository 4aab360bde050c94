// Life-cycle order through building, activation, deactivation, cloning and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/HeadlessWorld.h"
#include "engine/GameObject.h"

using namespace Corvala::Engine;
using Corvala::Skerrit::App::HeadlessWorld;

namespace {

// The one record shared by all the tests: each Probe callback appends "tag.Callback" to it, and a
// test compares the whole vector, so an extra, missing or misplaced call fails. Tests build a
// scene through Load, clear the log to drop lines they do not care about, then step the world or
// switch objects and compare what was added.
std::vector<std::string> g_log;

class Probe : public Component {
public:
    std::string tag;
    Ref<GameObject> other;      // redirected by clones when it points inside
    Ref<Probe> sibling;
    void Awake() override { g_log.push_back(tag + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void Start() override { g_log.push_back(tag + ".Start"); }
    void Update() override { g_log.push_back(tag + ".Update"); }
    void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
    void OnApplicationQuit() override { g_log.push_back(tag + ".Quit"); }
};

// The tag is set only after AddComponent returns, so the expected "a.Awake" depends on Awake not
// running inside that call. That holds here because probes are added while a scene is being built.
Probe* AddProbe(GameObject* o, std::string tag) {
    auto* p = o->AddComponent<Probe>();
    p->tag = std::move(tag);
    return p;
}

// The world is a member, so each test gets a new one, built before SetUp and destroyed after the
// test body. Clearing in SetUp also drops lines that an earlier test's world left behind.
struct LifecycleTest : ::testing::Test {
    void SetUp() override { g_log.clear(); }
    HeadlessWorld world;
};

TEST_F(LifecycleTest, BuildWakesActiveObjectsThenStartsBeforeFirstUpdate) {
    world.Load([](Scene& s) {
        GameObject* a = s.CreateObject("a");
        AddProbe(a, "a");
        GameObject* b = s.CreateObject("b", a);
        AddProbe(b, "b");
        GameObject* hidden = s.CreateObject("hidden");
        hidden->SetActive(false);
        AddProbe(hidden, "h");
        EXPECT_TRUE(g_log.empty()) << "nothing runs while the scene is built";
    });
    // Each object gets Awake and OnEnable as a pair, parent before child, rather than every Awake
    // first. The hidden object adds no line.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_log.clear();
    world.Step();
    // Both Starts come before the first Update, so an Update may rely on the other object having
    // started.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesAtFirstActivationAndStartsOnce) {
    GameObject* hidden = nullptr;
    world.Load([&](Scene& s) {
        hidden = s.CreateObject("hidden");
        hidden->SetActive(false);
        AddProbe(hidden, "h");
    });
    world.Step();
    EXPECT_TRUE(g_log.empty());
    // No frame runs between these switches, so the callbacks come from SetActive itself. Awake
    // belongs to the first activation alone; the second adds just OnEnable, and Start waits for
    // the next frame.
    hidden->SetActive(true);
    hidden->SetActive(false);
    hidden->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h.Awake", "h.OnEnable", "h.OnDisable", "h.OnEnable"}));
    g_log.clear();
    world.Step(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h.Start", "h.Update", "h.Update"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndDisabledComponentsDoNotUpdate) {
    GameObject* parent = nullptr;
    Probe* child = nullptr;
    world.Load([&](Scene& s) {
        parent = s.CreateObject("p");
        child = AddProbe(s.CreateObject("c", parent), "c");
    });
    world.Step();
    g_log.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    // The parent is switched on again first, so the child's own disabled component is the only
    // thing left to hold back its Update.
    parent->SetActive(true);
    child->SetEnabled(false);
    g_log.clear();
    world.Step();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndRefsReadEmpty) {
    Ref<Probe> ref;
    Ref<GameObject> objRef;
    world.Load([&](Scene& s) {
        GameObject* o = s.CreateObject("o");
        ref = AddProbe(o, "o");
        objRef = o;
    });
    world.Step();
    // The object still takes part in the next frame: its Update runs, then OnDisable and
    // OnDestroy. Only Refs are kept here, since they read empty afterwards where a raw pointer
    // would dangle.
    world.scene().Destroy(objRef.get());
    EXPECT_TRUE(ref) << "still alive until the frame ends";
    g_log.clear();
    world.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(g_log, (std::vector<std::string>{"o.Update", "o.OnDisable", "o.OnDestroy"}));
}

TEST_F(LifecycleTest, CloneRedirectsInnerReferencesAndKeepsOuterOnes) {
    GameObject *tpl = nullptr, *outside = nullptr;
    world.Load([&](Scene& s) {
        outside = s.CreateObject("outside");
        tpl = s.CreateObject("tpl");
        tpl->SetActive(false);
        GameObject* inner = s.CreateObject("inner", tpl);
        auto* root = AddProbe(tpl, "t");
        auto* innerProbe = AddProbe(inner, "i");
        // Two references point inside the template, one to an object and one to a component, and
        // the inner probe's points outside. The clone must redirect the first two to its own parts
        // and leave the third alone.
        root->other = inner;
        root->sibling = innerProbe;
        innerProbe->other = outside;
    });
    GameObject* parent = world.scene().CreateObject("parent");
    parent->transform()->SetPosition({10, 0, 0});
    tpl->transform()->SetLocalPosition({1, 2, 0});
    g_log.clear();
    // With false as the last argument the clone keeps its local position (1, 2, 0), which under
    // the parent at (10, 0, 0) gives (11, 2, 0) in the world.
    GameObject* clone = world.scene().Instantiate(tpl, parent, false);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->activeSelf()) << "a clone of an inactive template stays inactive";
    EXPECT_TRUE(g_log.empty());
    auto* cp = clone->GetComponent<Probe>();
    GameObject* cloneInner = clone->FindChild("inner");
    ASSERT_NE(cloneInner, nullptr);
    EXPECT_EQ(cp->other.get(), cloneInner);
    EXPECT_EQ(cp->sibling.get(), cloneInner->GetComponent<Probe>());
    EXPECT_EQ(cloneInner->GetComponent<Probe>()->other.get(), outside);
    EXPECT_EQ(cp->tag, "t") << "settings are copied";
    EXPECT_EQ(clone->transform()->position(), (Vec3{11, 2, 0})) << "local placement kept under the parent";
    clone->SetActive(true);
    // The clone shares the template's tags, but the template is still inactive, so these lines can
    // only come from the clone.
    EXPECT_EQ(g_log, (std::vector<std::string>{"t.Awake", "t.OnEnable", "i.Awake", "i.OnEnable"}));
    // The template's own references are untouched.
    EXPECT_EQ(tpl->GetComponent<Probe>()->other.get(), tpl->FindChild("inner"));
}

TEST_F(LifecycleTest, SearchesFollowHierarchyOrderAndActivity) {
    world.Load([](Scene& s) {
        GameObject* root = s.CreateObject("root");
        AddProbe(s.CreateObject("x", root), "x");
        GameObject* off = s.CreateObject("off", root);
        off->SetActive(false);
        AddProbe(off, "off");
        AddProbe(s.CreateObject("y", root), "y");
    });
    GameObject* root = world.scene().Find("root");
    ASSERT_NE(root, nullptr);
    // The flag says whether inactive objects count: false finds x and y, true adds "off". It sits
    // between them at index 1, so results follow the order of the children.
    auto active = root->GetComponentsInChildren<Probe>(false);
    auto all = root->GetComponentsInChildren<Probe>(true);
    ASSERT_EQ(active.size(), 2u);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->tag, "off");
    EXPECT_EQ(world.scene().FindObjectOfType<Probe>()->tag, "x");
    EXPECT_EQ(root->FindChild("y")->name, "y");
}

TEST_F(LifecycleTest, QuitRunsEveryQuitStepAndReloadReplacesTheSceneNextFrame) {
    // The builder runs again on reload and counts through this reference, so the local must
    // outlive the second Step.
    int builds = 0;
    world.Load([&](Scene& s) {
        ++builds;
        AddProbe(s.CreateObject("o"), "o");
        GameObject* kept = s.CreateObject("kept");
        // Only the first build's object is marked to survive; the second build makes another with
        // the same name, hence two after the reload.
        if (builds == 1) kept->DontDestroyOnLoad();
    });
    world.Step();
    world.runtime().RequestReload();
    EXPECT_EQ(builds, 1) << "loading is asynchronous";
    world.Step();
    EXPECT_EQ(builds, 2);
    int kept = 0;
    for (auto& r : world.scene().roots()) kept += r->name == "kept";
    EXPECT_EQ(kept, 2) << "the kept object survives beside the new scene's one";
    g_log.clear();
    world.Quit();
    // One line shows that the first scene's probe is gone, and that Quit itself logs no OnDisable
    // or OnDestroy.
    EXPECT_EQ(g_log, (std::vector<std::string>{"o.Quit"}));
}

}  // namespace
