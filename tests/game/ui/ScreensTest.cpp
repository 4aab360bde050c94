// The screens on the real scene: the HUD texts, the game-over screen and what its buttons
// do, the restart through the wipe, the press animation and the button slides, the hints
// and the score's entrance.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/PointerDispatch.h"
#include "game/backdrop/ColorManager.h"
#include "game/core/Base64.h"
#include "game/core/PlayerPrefsX.h"
#include "game/level/DiamondLogic.h"
#include "game/monetisation/AdManager.h"
#include "game/scene/GameScene.h"
#include "game/support/LiveGame.h"
#include "game/ui/AnimationTextTuto.h"
#include "game/ui/AnimationTransition.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/CanvasManager.h"

using namespace Corvala;
using Engine::Vec3;
using Skerrit::CanvasManager;

namespace {

constexpr float kDt = 1.f / 60.f;

// The real game with some saves in the store before it loads.
struct Screens {
    Skerrit::App::HeadlessHost world;
    SkerritTest::EventRecorder events{world.runtime()};
    Skerrit::GameManager* gm = nullptr;
    Skerrit::PlayerManager* player = nullptr;
    CanvasManager* cm = nullptr;

    explicit Screens(std::initializer_list<std::pair<const char*, int>> saves = {},
                     Skerrit::App::HeadlessHost::Options o = {})
        : world(std::move(o)), events(world.runtime()) {
        Engine::Log::SetEcho(false);
        for (const auto& [key, value] : saves) world.store().WriteInt(key, value);
        world.Load(Skerrit::BuildGameScene);
        Find();
    }
    ~Screens() { Engine::Log::SetEcho(true); }

    void Find() {
        gm = world.scene().FindFirst<Skerrit::GameManager>();
        player = world.scene().FindFirst<Skerrit::PlayerManager>();
        cm = world.scene().FindFirst<CanvasManager>();
    }

    std::optional<Skerrit::App::UiItem> Item(const std::string& name) {
        for (auto& item : world.world().UiItems())
            if (item.name == name) return item;
        return std::nullopt;
    }
    // A finger on the button where it is drawn now, down and up; the squeeze then takes 0.2 s.
    void Press(const std::string& name) {
        auto item = Item(name);
        ASSERT_TRUE(item) << name;
        world.TapAt(item->rect.center());
        world.Step(2);
    }
    void PressAndHandOn(const std::string& name) {
        Press(name);
        world.StepSeconds(0.2f);
    }
    // One hop, a death, and the screen faded in with its buttons at home. `diamonds`, when
    // given, is what the player has when the run ends.
    void DieAndShowScreen(int diamonds = -1) {
        world.Step(5);
        world.TapLeft();
        world.Step(20);
        if (diamonds >= 0) gm->SetDiamond(diamonds);
        player->LaunchGameOver();
        world.StepSeconds(1 + kDt + 1 + 0.05f);
    }
    Engine::SceneObject* Obj(const char* name) { return world.scene().Find(name); }
    Engine::SceneObject* Over() { return cm->canvasGroupGameOver->object(); }
    int Stored(const char* key) { return world.store().ReadInt(key, -100); }
};

float Opacity(Engine::Button* b) { return b->object()->Get<Engine::PanelGroup>()->alpha; }

// A rewarded video asked for by a free-reward button (with none loaded, the ask still sets
// its flag).
bool RewardAsked() {
    AdManager* ads = AdManager::_AdInstance.get();
    return ads && (ads->IsDimAdded || ads->IsHeartAdded);
}

}  // namespace

TEST(Hud, StartUpShowsTheSavesAndTheBestFollowsOnlyPointsAboveIt) {
    Screens g({{"SCORE_BEST", 4}, {"SCORE", 2}, {"LIFE", 5}, {"DIAMOND", 30}});
    g.world.Step(1);
    EXPECT_EQ(g.cm->scoreText->text, "0");
    EXPECT_EQ(g.cm->bestScoreText->text, "best: 4");
    EXPECT_EQ(g.cm->lastScoreText->text, "Last: 2");
    EXPECT_EQ(g.cm->lifeText->text, "x 5");
    EXPECT_EQ(g.cm->diamondText->text, "x 30");
    EXPECT_EQ(g.cm->alphaInstruction(), 1);
    EXPECT_FALSE(g.Over()->ownActive());
    EXPECT_EQ(g.cm->canvasGroupMaskShop->alpha, 0);

    g.cm->SetPointText(4);
    EXPECT_EQ(g.cm->scoreText->text, "4");
    EXPECT_EQ(g.cm->bestScoreText->text, "best: 4") << "equal to the best is not a new best";
    g.cm->SetPointText(5);
    EXPECT_EQ(g.cm->bestScoreText->text, "best: 5");

    // The rewards of the rewarded video.
    g.cm->SetDim();
    EXPECT_EQ(g.Stored("DIAMOND"), 50);
    EXPECT_EQ(g.cm->diamondText->text, "x 50");
    g.cm->SetLife();
    EXPECT_EQ(g.gm->GetLife(), 8);
    EXPECT_EQ(g.cm->lifeText->text, "x 8");
    EXPECT_EQ(CanvasManager::instance.get(), g.cm);
}

TEST(Hud, PointsCountUpOnScreenAndTheRunStartLeavesTheInstructionPanel) {
    Screens g;
    g.world.Step(5);
    g.world.TapLeft();
    g.world.Step(20);
    EXPECT_EQ(g.cm->scoreText->text, "1");
    EXPECT_EQ(g.cm->bestScoreText->text, "best: 1");
    EXPECT_EQ(g.cm->alphaInstruction(), 1);
}

TEST(GameOverScreen, ContinueIsOfferedByLivesAndDiamondsAndPaysOnce) {
    struct Case {
        int lives, diamonds;
        const char* press;
        bool lifeOn, diamondOn;
        int livesAfter, diamondsAfter;
        bool continued;
    };
    const Case cases[] = {
        {0, 99, "ButtonContinueWithLife", false, false, 0, 99, false},
        {0, 99, "ButtonContinueWithDiamond", false, false, 0, 99, false},
        {1, 100, "ButtonContinueWithLife", true, true, 0, 100, true},
        {1, 100, "ButtonContinueWithDiamond", true, true, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + " with " + std::to_string(c.lives) + " lives, " +
                     std::to_string(c.diamonds) + " diamonds");
        Screens g({{"LIFE", c.lives}});
        for (auto* d : g.world.scene().FindAll<Skerrit::DiamondLogic>())
            d->object()->SetOwnActive(false);  // none picked up
        g.DieAndShowScreen(c.diamonds);
        ASSERT_TRUE(g.Over()->activeInTree());
        EXPECT_EQ(g.cm->canvasGroupGameOver->alpha, 1);
        EXPECT_EQ(g.cm->buttonContinueWithLife->interactable, c.lifeOn);
        EXPECT_EQ(Opacity(g.cm->buttonContinueWithLife.get()), c.lifeOn ? 1 : 0.5f);
        EXPECT_EQ(g.cm->buttonContinueWithDiamond->interactable, c.diamondOn);
        EXPECT_EQ(Opacity(g.cm->buttonContinueWithDiamond.get()), c.diamondOn ? 1 : 0.5f);
        for (Engine::Button* free : {g.cm->buttonGetFreeLife.get(), g.cm->buttonGetFreeDiamonds.get()}) {
            EXPECT_TRUE(free->interactable);
            EXPECT_EQ(Opacity(free), 1);
        }
        EXPECT_TRUE(g.cm->buttonRestart->interactable);

        Engine::Transform* pressed = g.Obj(c.press)->transform();
        g.Press(c.press);
        g.world.Step(3);
        EXPECT_LT(pressed->localScale().x, 1) << "the press animation plays either way";
        g.world.StepSeconds(0.2f);
        // A second press once the first has been handed on (a finger's would also hop).
        g.Obj(c.press)->Get<Skerrit::ButtonAnimation>()->OnClick({});
        g.world.StepSeconds(1.5f);
        EXPECT_EQ(g.gm->GetLife(), c.livesAfter);
        EXPECT_EQ(g.Stored("DIAMOND"), c.diamondsAfter);
        EXPECT_EQ(g.cm->lifeText->text, "x " + std::to_string(c.livesAfter));
        EXPECT_EQ(g.cm->diamondText->text, "x " + std::to_string(c.diamondsAfter));
        EXPECT_EQ(!g.player->isGameOver, c.continued);
        EXPECT_EQ(g.Over()->ownActive(), !c.continued) << "a continue fades the screen out and hides it";
    }
}

TEST(GameOverScreen, DispatchTakesTheFirstNameThatMatches) {
    enum class Did { Nothing, ContinueWithLife, Restart, OpenShop };
    struct Case {
        const char* name;
        bool clickable;
        Did did;
    };
    const Case cases[] = {
        {"ContinueWithLifeGameOver", true, Did::ContinueWithLife},
        {"GameOverButtonMask", true, Did::Restart},
        {"ButtonMaskGameOver", true, Did::Restart},
        {"MyButtonMask", true, Did::OpenShop},
        {"ButtonGet3LifeGameOver", true, Did::Nothing},
        {"ButtonGet300DiamondsButtonMask", true, Did::Nothing},
        {"gameover", true, Did::Nothing},
        {"GameOver", false, Did::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens g;
        g.DieAndShowScreen();
        Engine::SceneObject* b = g.world.scene().CreateObject(c.name, g.Over());
        b->Add<Engine::Button>()->interactable = c.clickable;
        g.cm->OnClickedButton(b);
        g.world.StepSeconds(0.1f);
        EXPECT_EQ(g.gm->GetLife(), c.did == Did::ContinueWithLife ? 2 : 3);
        EXPECT_EQ(!g.player->isGameOver, c.did == Did::ContinueWithLife);
        EXPECT_EQ(g.Stored("GAMEOVER_COUNT"), c.did == Did::Restart ? 1 : -100);
        EXPECT_EQ(g.cm->m_animationTransition->object()->activeInTree(), c.did == Did::Restart);
        EXPECT_EQ(g.cm->canvasGroupMaskShop->object()->activeInTree(), c.did == Did::OpenShop);
    }
}

TEST(GameOverScreen, AContinueEndsWithRestartClickableBeforeTheNextScreenFadesIn) {
    Screens g;
    g.DieAndShowScreen();
    g.PressAndHandOn("ButtonContinueWithLife");
    g.world.Step(1);
    EXPECT_FALSE(g.cm->buttonRestart->interactable) << "the continue takes every button away";
    EXPECT_FALSE(g.cm->buttonContinueWithLife->interactable);
    EXPECT_GT(g.cm->canvasGroupGameOver->alpha, 0.5f);
    g.world.StepSeconds(1);
    EXPECT_FALSE(g.Over()->ownActive());
    EXPECT_EQ(g.cm->canvasGroupGameOver->alpha, 0);
    EXPECT_TRUE(g.cm->buttonRestart->interactable) << "the fade-out's end makes them available again";
    EXPECT_FALSE(g.cm->buttonRestart->IsInteractable()) << "though the hidden screen takes no press";

    // The next death: the screen starts fading in with restart already clickable.
    g.world.TapLeft();
    g.world.Step(20);
    g.player->LaunchGameOver();
    g.world.StepSeconds(1 + kDt);
    ASSERT_TRUE(g.Over()->activeInTree());
    EXPECT_LT(g.cm->canvasGroupGameOver->alpha, 0.1f);
    EXPECT_TRUE(g.cm->buttonRestart->interactable);
    EXPECT_TRUE(g.cm->buttonRestart->IsInteractable()) << "shown again, the screen takes presses again";
    EXPECT_EQ(g.events.Count("OnGameOverEnded"), 2);
    g.world.StepSeconds(1.05f);
    g.PressAndHandOn("ButtonMask");
    EXPECT_TRUE(g.cm->canvasGroupMaskShop->object()->activeInTree());
}

// The mended fault: once a continue or the restart is chosen, no other button of the screen
// takes a press, whether the finger comes while the choice squeezes or while the screen
// fades out or is wiped away. A tap after a continue still hops: the run goes on.
TEST(GameOverScreen, AfterAContinueOrTheRestartNoButtonOfTheScreenTakesAPress) {
    struct Case {
        const char* choice;
        const char* then;
        bool whileSqueezing;  // else once the choice has been handed on
    };
    const Case cases[] = {
        {"ButtonContinueWithLife", "ButtonMask", false},
        {"ButtonContinueWithLife", "ButtonMask", true},
        {"ButtonContinueWithDiamond", "ButtonGet3Life", false},
        {"ButtonGameOverRestart", "ButtonGet300Diamonds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " then " + c.then + (c.whileSqueezing ? " at once" : " later"));
        Screens g;
        g.DieAndShowScreen(100);
        const bool continues = std::string(c.choice) != "ButtonGameOverRestart";
        if (c.whileSqueezing) {
            g.Press(c.choice);
            g.Press(c.then);
        } else {
            g.PressAndHandOn(c.choice);
            ASSERT_TRUE(g.Over()->activeInTree()) << "still fading out, or under the closing wipe";
            const int hops = g.events.Count("OnPlayerJumpStarted");
            g.Press(c.then);
            if (continues) {
                EXPECT_EQ(g.events.Count("OnPlayerJumpStarted"), hops + 1) << "the tap hops";
            }
        }
        g.world.StepSeconds(0.5f);
        EXPECT_EQ(!g.player->isGameOver, continues);
        EXPECT_FALSE(g.cm->canvasGroupMaskShop->object()->activeInTree()) << "no shop over the game";
        EXPECT_FALSE(RewardAsked()) << "no video asked for";
    }
}

TEST(GameOverScreen, RestartFreezesTheButtonsUnderTheWipeAndReloadsInTheColourOfThatMoment) {
    Screens g;
    g.DieAndShowScreen();
    Engine::Camera* cam = Engine::Camera::Main(g.world.scene());
    cam->clearColor = Engine::Color::Hex(0x8E3B6B);
    std::vector<Engine::Transform*> rows;
    for (const char* name : {"RowLife", "RowDiamond", "RowRestart", "RowMask"})
        rows.push_back(g.Obj(name)->transform());
    std::vector<float> homes;
    for (auto* t : rows) homes.push_back(t->localPosition().x);

    g.PressAndHandOn("ButtonGameOverRestart");
    g.world.Step(1);
    // The press stopped every tween, a colour change under way included: this is the colour
    // the restart keeps.
    const Engine::Color colour = cam->clearColor;
    EXPECT_EQ(g.Stored("GAMEOVER_COUNT"), 1);
    auto* wipe = g.cm->m_animationTransition.get();
    ASSERT_TRUE(wipe->object()->activeInTree());
    const float leftAtStart = wipe->leftImage->transform()->localPosition().x;
    EXPECT_GT(leftAtStart, -540) << "closing from the open position";
    EXPECT_LT(leftAtStart, -400);
    EXPECT_EQ(wipe->leftImage->color, colour) << "the panels take the background colour";
    g.world.StepSeconds(0.3f);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->localPosition().x, homes[i]) << i;
    for (auto* b : g.world.scene().FindAll<Skerrit::ButtonAnimation>())
        EXPECT_FALSE(b->interactable) << b->object()->name;
    EXPECT_TRUE(g.Over()->activeInTree()) << "the screen stays as it was, under the wipe";
    EXPECT_EQ(g.world.world().sceneLoads(), 1);

    g.world.StepSeconds(0.6f);
    EXPECT_EQ(g.world.world().sceneLoads(), 2);
    EXPECT_EQ(Skerrit::PlayerPrefsX::GetColor("BACKGROUND_COLOR"), colour);
    EXPECT_EQ(g.Stored("GAMEOVER_COUNT"), 1);
    g.Find();
    g.world.Step(1);
    EXPECT_EQ(g.cm->lastScoreText->text, "Last: 1") << "the new scene shows the run just ended";
    EXPECT_FALSE(g.Over()->ownActive());
    EXPECT_EQ(g.events.Count("OnAnimationTransitionOutStart"), 2) << "the new scene's wipe opens";
}

TEST(ShowAds, CountsRestartsAndWarnsAtTheThreshold) {
    struct Case {
        int threshold;
        std::vector<int> stored;  // after each call
        int warnings;
    };
    const Case cases[] = {{5, {1, 2, 3, 4, 0, 1}, 4}, {1, {0, 0}, 8}, {0, {0}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        Screens g;
        g.cm->numberOfPlayToShowInterstitial = c.threshold;
        Engine::LogCapture log;
        std::vector<int> stored;
        for (size_t i = 0; i < c.stored.size(); ++i) {
            g.cm->ShowAds();
            stored.push_back(g.Stored("GAMEOVER_COUNT"));
        }
        EXPECT_EQ(stored, c.stored);
        ASSERT_EQ(int(log.Lines().size()), c.warnings);
        for (const auto& line : log.Lines()) EXPECT_EQ(line.level, Engine::LogLevel::Warning);
        EXPECT_TRUE(log.Lines()[0].text.ends_with(g.cm->BriskletsURL));
        EXPECT_TRUE(log.Lines()[3].text.ends_with(g.cm->BriskletsURL));
    }
}

TEST(MaskShop, OpensAtOnceForInputClosesBlockingAndItsCloseListenersPileUp) {
    Screens g;
    g.DieAndShowScreen();
    Engine::PanelGroup* shop = g.cm->canvasGroupMaskShop.get();
    g.PressAndHandOn("ButtonMask");
    EXPECT_TRUE(shop->object()->activeInTree());
    EXPECT_TRUE(shop->interactable);
    EXPECT_TRUE(shop->blocksPointer);
    EXPECT_LT(shop->alpha, 0.2f);
    EXPECT_EQ(g.cm->buttonCloseMask->clicked.Count(), 1);
    g.world.StepSeconds(1);
    EXPECT_EQ(shop->alpha, 1);

    g.Press("ButtonCloseMask");
    EXPECT_FALSE(shop->interactable);
    EXPECT_TRUE(shop->blocksPointer) << "nothing under the fading shop can be pressed";
    g.world.StepSeconds(1);
    EXPECT_FALSE(shop->object()->ownActive());
    EXPECT_FALSE(shop->blocksPointer);
    EXPECT_EQ(shop->alpha, 0);

    g.PressAndHandOn("ButtonMask");
    EXPECT_EQ(g.cm->buttonCloseMask->clicked.Count(), 2);
    g.world.StepSeconds(1);
    g.Press("ButtonCloseMask");
    g.world.StepSeconds(1.1f);
    EXPECT_FALSE(shop->object()->ownActive()) << "closing twice at one press looks like once";
    EXPECT_EQ(shop->alpha, 0);
}

// Buying in the shop can leave too few diamonds for the continue that was offered: closing
// the shop withdraws it, so a continue is never paid with diamonds the player no longer has.
TEST(MaskShop, ClosingAfterSpendingWithdrawsTheDiamondContinue) {
    Screens g;
    g.DieAndShowScreen(150);
    ASSERT_TRUE(g.cm->buttonContinueWithDiamond->interactable);
    g.PressAndHandOn("ButtonMask");
    g.world.StepSeconds(1);
    g.gm->SetDiamond(50);  // what a 100-diamond mask leaves
    g.Press("ButtonCloseMask");
    g.world.StepSeconds(1.1f);
    EXPECT_FALSE(g.cm->buttonContinueWithDiamond->interactable);
    EXPECT_EQ(Opacity(g.cm->buttonContinueWithDiamond.get()), 0.5f);
    g.PressAndHandOn("ButtonContinueWithDiamond");
    EXPECT_EQ(g.gm->diamond(), 50) << "nothing paid";
    EXPECT_TRUE(g.Over()->ownActive()) << "the run did not go on";
}

namespace {

// Where the rows stand as the game-over screen is shown, before any tween moves them.
class RowsProbe : public Engine::Component {
public:
    std::vector<float> x;
    Engine::HandlerTable Handlers() const override {
        static constexpr Engine::HandlerEntry table[] = {
            Engine::On<&Skerrit::GameManager::OnGameOverEnded, &RowsProbe::Look>()};
        return table;
    }
    void Look() {
        for (const char* name : {"RowLife", "RowDiamond", "RowRestart", "RowMask"})
            x.push_back(object()->scene()->Find(name)->transform()->localPosition().x);
    }
};

}  // namespace

// The free-reward buttons are locked like the others (the mended fault: they asked for a
// video while still sliding in).
TEST(ButtonPress, APressDuringTheSlideInDoesNothingAtAll) {
    for (const char* name : {"ButtonContinueWithLife", "ButtonGet3Life", "ButtonGet300Diamonds"}) {
        SCOPED_TRACE(name);
        Screens g;
        auto* rows = g.world.scene().CreateObject("probe")->Add<RowsProbe>();
        g.world.Step(5);
        g.player->LaunchGameOver();
        g.world.StepSeconds(1 + kDt);
        ASSERT_TRUE(g.Over()->activeInTree());
        EXPECT_EQ(rows->x, (std::vector<float>{2160, -2160, 2160, -2160})) << "off screen, from alternate sides";
        g.world.StepSeconds(0.7f);  // nearly home, still arriving
        auto* press = g.Obj(name)->Get<Skerrit::ButtonAnimation>();
        ASSERT_FALSE(press->interactable);
        g.Press(name);
        g.world.Step(3);
        EXPECT_EQ(press->transform()->localScale().x, 1) << "no squeeze";
        g.world.StepSeconds(0.5f);
        EXPECT_TRUE(press->interactable) << "unlocked on arrival";
        EXPECT_EQ(g.gm->GetLife(), 3);
        EXPECT_TRUE(g.player->isGameOver);
        EXPECT_FALSE(RewardAsked());
    }
}

// The mended fault: presses faster than the animation left the button smaller (two quick
// ones at 67%). However they come, it springs back to the size it rested at; a press hands
// on once its own squeeze completes, and one that interrupts a squeeze takes its place.
TEST(ButtonPress, QuickPressesHandOnOnceASqueezeAndTheButtonSpringsBackToItsRestSize) {
    struct Case {
        const char* what;
        float rest;
        std::vector<int> pressAt;  // frames after the first press
        int handedOn;
    };
    const Case cases[] = {
        {"one press", 1, {0}, 1},
        {"a second mid-squeeze", 1, {0, 6}, 1},
        {"three mid-squeeze", 1, {0, 3, 6}, 1},
        {"a second mid-spring-back", 1, {0, 18}, 2},
        {"a button resting at 0.8", 0.8f, {0, 6, 24}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screens g;
        g.DieAndShowScreen();
        auto* press = g.Obj("ButtonMask")->Get<Skerrit::ButtonAnimation>();
        Engine::Transform* t = press->transform();
        t->SetLocalScale({c.rest, c.rest, c.rest});
        int frame = 0;
        for (int at : c.pressAt) {
            g.world.Step(at - frame);
            frame = at;
            press->OnClick({});
        }
        g.world.StepSeconds(0.5f);
        // Each hand-on opens the shop, which adds its close listener once more.
        EXPECT_EQ(g.cm->buttonCloseMask->clicked.Count(), c.handedOn);
        EXPECT_EQ(t->localScale(), (Vec3{c.rest, c.rest, c.rest}));
    }
}

TEST(Hints, APulseAlwaysEndsAtOneOneZeroAndTheFirstTapSendsThemOut2sLater) {
    Screens g;
    auto* tuto = g.world.scene().FindFirst<Skerrit::AnimationTextTuto>();
    ASSERT_NE(tuto, nullptr);
    // The run outlasts the hints' stay.
    g.world.scene().FindFirst<Skerrit::ContinuousMove>()->SetEnabled(false);
    g.player->canJump = false;
    g.world.StepSeconds(1.5f);  // flown in
    Engine::Transform* left = tuto->textLeft->transform();
    Engine::Transform* right = tuto->textRight->transform();
    left->SetLocalScale({1.7f, 0.4f, 1});
    EXPECT_FLOAT_EQ(tuto->animTime(), g.player->animTime * 0.5f);

    // The first tap is on the right: only the right hint pulses.
    g.world.TapRight();
    g.world.Step(3);
    EXPECT_LT(right->localScale().x, 1);
    EXPECT_EQ(left->localScale(), (Vec3{1.7f, 0.4f, 1}));
    g.world.StepSeconds(0.5f);
    EXPECT_EQ(right->localScale(), (Vec3{1, 1, 0}));

    // Taps in quick succession on the left: pulses overlap and still end on (1, 1, 0).
    g.world.TapLeft();
    g.world.Step(2);
    g.world.TapLeft();
    g.world.Step(3);
    g.world.TapLeft();
    g.world.StepSeconds(0.5f);
    EXPECT_EQ(left->localScale(), (Vec3{1, 1, 0}));

    // Out 2 s after the first tap (plus the children's delay and their 1 s flight), not after the later ones.
    const float sinceFirst = 3 * kDt + 0.5f + 2 * kDt + 3 * kDt + 0.5f;
    g.world.StepSeconds(2 + tuto->delay + 1 - sinceFirst - 0.05f);
    EXPECT_TRUE(tuto->object()->activeInTree());
    g.world.StepSeconds(0.1f);
    EXPECT_FALSE(tuto->object()->activeInTree());
    EXPECT_EQ(tuto->textRight->transform()->localPosition().x, 0) << "home again, hidden";
    EXPECT_EQ(tuto->textLeft->transform()->localPosition().x, 0);
}

// A run that ends within 2 s of its first tap keeps the hints their 2 s: the game-over screen
// comes up over them, its dim and its buttons take the presses where they lie, and they fly
// out on time, under it.
TEST(Hints, AFastDeathLeavesThemTheir2sUnderTheGameOverScreenAndItsButtons) {
    Screens g;
    auto* tuto = g.world.scene().FindFirst<Skerrit::AnimationTextTuto>();
    g.world.StepSeconds(1.5f);  // flown in
    g.world.TapLeft();
    g.world.Step(20);
    const double firstTap = Engine::Time::gameTimeExact() - 20 * kDt;
    g.player->LaunchGameOver();
    auto* rays = g.world.runtime().Find<Engine::PointerDispatch>();
    const int w = g.world.runtime().screenWidth(), h = g.world.runtime().screenHeight();
    auto onScreen = [&](const Engine::SceneObject* o) {
        for (; o; o = o->parent())
            if (o == g.Over()) return true;
        return false;
    };
    int raysCast = 0, restartHits = 0;
    for (int frame = 0; frame < 6 * 60 && tuto->object()->activeInTree(); ++frame) {
        g.world.Step(1);
        const double t = Engine::Time::gameTimeExact() - firstTap;
        if (t < 2 + tuto->delay - 0.02) {
            ASSERT_TRUE(tuto->object()->activeInTree());
            EXPECT_EQ(tuto->textLeft->transform()->localPosition().x, 0) << "not leaving yet, at " << t;
        }
        if (!g.Over()->activeInTree() || !tuto->object()->activeInTree()) continue;
        for (const char* hint : {"short hop", "long hop"}) {
            std::optional<Skerrit::App::UiItem> label;
            for (auto& item : g.world.world().UiItems())
                if (item.text == hint) label = item;
            ASSERT_TRUE(label) << hint;
            const Engine::Vec2 at = label->rect.center();
            if (at.x < 0 || at.x > float(w)) continue;  // flown off
            const Engine::UiHit hit = rays->CastRay(g.world.scene(), at, w, h);
            EXPECT_TRUE(onScreen(hit.object)) << (hit.object ? hit.object->name : "nothing");
            ++raysCast;
        }
        // The buttons lie over them too, and take their presses once they can.
        const auto restart = g.Item("ButtonGameOverRestart");
        ASSERT_TRUE(restart);
        const Engine::UiHit hit = rays->CastRay(g.world.scene(), restart->rect.center(), w, h);
        restartHits += hit.object == g.cm->buttonRestart->object() && g.cm->buttonRestart->IsInteractable();
    }
    EXPECT_FALSE(tuto->object()->activeInTree());
    EXPECT_GT(raysCast, 0);
    EXPECT_GT(restartHits, 0) << "the restart is pressable while the hints are still in view";
}

TEST(ScoreEntrance, TheLabelDropsInFromAboveAsTheWipeOpens) {
    Screens g;
    g.world.Step(1);
    Engine::Transform* t = g.cm->scoreText->transform();
    EXPECT_EQ(t->localPosition().y, 2 * 1920) << "placed above the screen as the wipe starts";
    g.world.StepSeconds(0.3f + 1 + kDt);
    EXPECT_EQ(t->localPosition().y, -300);
}

namespace {

class WipeProbe : public Engine::Component {
public:
    std::vector<std::pair<std::string, long long>> heard;
    Engine::HandlerTable Handlers() const override {
        static constexpr Engine::HandlerEntry table[] = {
            Engine::On<&CanvasManager::OnAnimationTransitionInStart, &WipeProbe::InStart>(),
            Engine::On<&CanvasManager::OnAnimationTransitionInEnd, &WipeProbe::InEnd>(),
            Engine::On<&CanvasManager::OnAnimationTransitionOutEnd, &WipeProbe::OutEnd>(),
        };
        return table;
    }
    void InStart() { Note("in start"); }
    void InEnd() { Note("in end"); }
    void OutEnd() { Note("out end"); }
    void Note(const char* what) { heard.emplace_back(what, Engine::Time::frameCount()); }
};

}  // namespace

// A damaged stored colour reads as transparent black, which the hosts draw as black; the
// wipe's panels wear it opaque so that they still cover, and the first fade brings a palette
// colour back.
TEST(Wipe, ADamagedStoredColourOpensInTransparentBlackUnderPanelsThatCover) {
    Skerrit::App::HeadlessHost world;
    Engine::Log::SetEcho(false);
    world.store().WriteText("BACKGROUND_COLOR", Skerrit::Base64::Encode(std::vector<std::uint8_t>(16, 0)));
    world.Load(Skerrit::BuildGameScene);
    Engine::Camera* cam = Engine::Camera::Main(world.scene());
    auto* cm = world.scene().FindFirst<CanvasManager>();
    EXPECT_EQ(cam->clearColor, Engine::Color(0, 0, 0, 0));
    world.Step(1);
    auto* wipe = cm->m_animationTransition.get();
    EXPECT_EQ(wipe->leftImage->color, Engine::Color(0, 0, 0, 1));
    EXPECT_EQ(wipe->rightImage->color, Engine::Color(0, 0, 0, 1));

    world.TapLeft();
    world.StepSeconds(10 + 3 + 0.1f);
    auto* colours = world.scene().FindFirst<Skerrit::ColorManager>();
    EXPECT_NE(std::find(colours->colors.begin(), colours->colors.end(), cam->clearColor), colours->colors.end());
    EXPECT_EQ(Skerrit::PlayerPrefsX::GetColor("BACKGROUND_COLOR"), cam->clearColor) << "and stores it";
    Engine::Log::SetEcho(true);
}

TEST(Wipe, OpensToHalfTheScreenAndClosesWithAPauseInRealTime) {
    for (int width : {1080, 1200}) {
        SCOPED_TRACE(width);
        Skerrit::App::HeadlessHost::Options o;
        o.width = width;
        o.height = 1600;
        Screens g({}, std::move(o));
        auto* probe = g.world.scene().CreateObject("probe")->Add<WipeProbe>();
        auto* wipe = g.cm->m_animationTransition.get();
        ASSERT_TRUE(wipe->object()->activeInTree()) << "the first frame is covered";
        g.world.Step(1);
        EXPECT_EQ(wipe->leftImage->transform()->localPosition().x, 0);
        g.world.StepSeconds(0.3f + 0.6f);
        ASSERT_EQ(probe->heard.size(), 1u);
        EXPECT_EQ(probe->heard[0], (std::pair<std::string, long long>{"out end", 54}));
        EXPECT_FALSE(wipe->object()->activeInTree());
        EXPECT_EQ(wipe->rightImage->transform()->localPosition().x, width / 2.f);
        EXPECT_EQ(wipe->leftImage->transform()->localPosition().x, -width / 2.f);

        // A closing with no callback, at half speed: the slide takes twice as long, the pause does not.
        Engine::Time::SetTimeScale(0.5f);
        wipe->DoAnimationIn(nullptr);
        const long long start = Engine::Time::frameCount();
        g.world.StepSeconds(1.2f + 0.2f + kDt);
        ASSERT_EQ(probe->heard.size(), 3u);
        EXPECT_EQ(probe->heard[1], (std::pair<std::string, long long>{"in start", start}));
        EXPECT_EQ(probe->heard[2].first, "in end");
        EXPECT_EQ(probe->heard[2].second - start, 72 + 12);
        EXPECT_TRUE(wipe->object()->activeInTree()) << "a closed wipe keeps covering the screen";
        EXPECT_EQ(wipe->leftImage->transform()->localPosition().x, 0);
        Engine::Time::SetTimeScale(1);
    }
}
