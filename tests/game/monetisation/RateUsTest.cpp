// The rate prompt on a small scene of its own: the count at each game-over start, the popup's
// fades with the answers live only between them, and what each answer stores.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/core/GameManager.h"
#include "game/monetisation/RateUsManager.h"
#include "game/support/RaiseAsOwner.h"

using namespace Corvala;
using Engine::Vec2;
using Skerrit::RateUsManager;

namespace {

constexpr char kKey[] = "NUMOFLEVELPLAYED";
constexpr char kPage[] = "https://store.example/skerrit";

// Builds a prompt with three buttons and a stored count, and offers the few actions the tests
// need. Log echo is off for its lifetime and turned on again by the destructor.
struct RatePrompt {
    Skerrit::App::HeadlessHost world;
    RateUsManager* rate = nullptr;
    int foreignClicks = 0;

    explicit RatePrompt(std::optional<int> stored, int threshold = 30, const char* page = kPage) {
        Engine::Log::SetEcho(false);
        // Without a stored value the key stays absent, which is how a first launch looks.
        if (stored) world.store().WriteInt(kKey, *stored);
        // Leaves the store clean, so a later Dirty check speaks only of the prompt's own writes.
        world.store().Flush();
        world.Load([this, threshold, page](Engine::Scene& s) {
            Engine::SceneObject* root = s.CreateObject("Rate");
            root->Add<Engine::Canvas>();
            Engine::SceneObject* popup = s.CreateObject("Popup", root);
            popup->Add<Engine::UiElement>()->Stretch();
            auto* group = popup->Add<Engine::PanelGroup>();
            auto button = [&](const char* name, float y) {
                Engine::SceneObject* o = s.CreateObject(name, popup);
                // Centres 300 apart with a height of 150 leave space between the buttons, so a tap
                // on one cannot land on another.
                o->Add<Engine::UiElement>()->Place({0.5f, 0.5f}, {0, y}, {400, 150});
                o->Add<Engine::UiImage>();
                return o->Add<Engine::Button>();
            };
            rate = root->Add<RateUsManager>();
            rate->NumberOfLevelPlayedToShowRateUs = threshold;
            rate->ANDROIDURL = page;
            rate->btnYes = button("Yes", 300);
            rate->btnLater = button("Later", 0);
            rate->btnNever = button("Never", -300);
            rate->popupPanelGroup = group;
            // Someone else's listener: the prompt takes off only its own.
            rate->btnNever->clicked.Add([this] { ++foreignClicks; });
        });
        world.Step(1);
    }
    ~RatePrompt() { Engine::Log::SetEcho(true); }

    void GameOver() {
        Skerrit::Testing::RaiseAsOwner(Skerrit::GameManager::OnGameOverStarted);
        world.Step(1);
    }
    // Asks whether the popup is switched on, not how visible it is: it counts as up from the start
    // of the fade-in, when alpha is still low.
    bool PopupUp() const { return rate->popupPanelGroup->object()->activeInTree(); }
    // The fallback of -100 marks a missing key, which neither a count nor the -1 for never again
    // can be mistaken for.
    int Stored() { return world.store().ReadInt(kKey, -100); }
    // Taps the button's place without checking that it is live, since one test has to show that a
    // tap during the fade-in does nothing. A name that is not found passes silently, so check the
    // effect afterwards.
    void Press(const char* name) {
        for (auto& item : world.world().UiItems())
            if (item.name == name) world.TapAt(item.rect.center());
        world.Step(2);
    }
};

}  // namespace

TEST(RatePrompt, EachGameOverCountsUntilTheCountWouldPassTheThreshold) {
    struct Case {
        std::optional<int> stored;
        int threshold;
        int after;
        bool popup;
        const char* page = kPage;
    };
    // The popup is due when count + 1 would exceed the threshold: 29 of 30 becomes 30 quietly, 30
    // would become 31 and so asks instead. An absent count starts from 0 and becomes 1.
    const Case cases[] = {
        {std::nullopt, 30, 1, false},
        {-1, 30, -1, false},  // never again
        {29, 30, 30, false},
        {30, 30, 30, true},  // due: shown, the count stays
        {0, 0, 0, true},     // a threshold of 0 asks at the first game over
        // No store page to send the player to: never asked, the count still kept.
        {29, 30, 30, false, ""},
        {30, 30, 30, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.value_or(-100) << " of " << c.threshold << " '" << c.page << "'");
        RatePrompt p(c.stored, c.threshold, c.page);
        EXPECT_FALSE(p.PopupUp());
        p.GameOver();
        EXPECT_EQ(p.Stored(), c.after);
        EXPECT_EQ(p.PopupUp(), c.popup);
        EXPECT_FALSE(p.world.store().Dirty()) << "every write is flushed";
    }
}

TEST(RatePrompt, AnswersAreLiveOnlyFromTheEndOfTheFadeInToTheEndOfTheFadeOut) {
    RatePrompt p(30);
    p.GameOver();
    ASSERT_TRUE(p.PopupUp());
    // Halfway through a fade of about a second, which the two alpha checks confirm before the tap
    // is tried.
    p.world.StepSeconds(0.5f);
    EXPECT_GT(p.rate->popupPanelGroup->alpha, 0.5f);
    EXPECT_LT(p.rate->popupPanelGroup->alpha, 1);
    p.Press("Yes");
    EXPECT_EQ(p.Stored(), 30) << "inert while fading in";
    EXPECT_TRUE(p.world.links().empty());

    // Together with the half second above this passes the end of the fade-in, so the same tap now
    // counts.
    p.world.StepSeconds(0.5f);
    p.Press("Yes");
    EXPECT_EQ(p.Stored(), -1);
    EXPECT_EQ(p.world.links(), std::vector<std::string>{kPage});
    // A second answer during the fade-out runs too, with its own write and fade.
    p.world.StepSeconds(0.4f);
    p.Press("Later");
    // Later stores 0 over the -1 that Yes had just written: the last answer wins.
    EXPECT_EQ(p.Stored(), 0);
    EXPECT_TRUE(p.PopupUp());

    // Counted from the second answer, whose fade is the last to end.
    p.world.StepSeconds(1.1f);
    EXPECT_FALSE(p.PopupUp());
    EXPECT_EQ(p.rate->popupPanelGroup->alpha, 0);
    // Once the popup is gone the prompt has removed its listeners from all three buttons, so the
    // next showing does not answer twice.
    EXPECT_EQ(p.rate->btnYes->clicked.Count(), 0);
    EXPECT_EQ(p.rate->btnLater->clicked.Count(), 0);
    EXPECT_EQ(p.rate->btnNever->clicked.Count(), 1) << "the other listener stays";
    // Only Yes opens the page; Later added no second link.
    EXPECT_EQ(p.world.links().size(), 1u);
}

TEST(RatePrompt, LaterAsksAgainAfterAnotherRoundAndYesOrNeverNeverAsks) {
    struct Case {
        const char* answer;
        int stored;
        size_t links;
        int gameOversToAsk;  // 0: never
    };
    const Case cases[] = {
        {"Later", 0, 0, 31},
        {"Yes", -1, 1, 0},
        {"Never", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RatePrompt p(30);
        p.GameOver();
        p.world.StepSeconds(1.1f);
        p.Press(c.answer);
        EXPECT_EQ(p.Stored(), c.stored);
        EXPECT_EQ(p.world.links().size(), c.links);
        p.world.StepSeconds(1.1f);
        // A popup still fading out would be taken for a new one at the first game over below.
        ASSERT_FALSE(p.PopupUp());
        int asked = 0;
        // Forty rounds go well past 31, so a result of 0 means that the prompt stayed away and not
        // that the loop ended early.
        for (int n = 1; n <= 40 && !asked; ++n) {
            p.GameOver();
            if (p.PopupUp()) asked = n;
        }
        EXPECT_EQ(asked, c.gameOversToAsk);
    }
}
