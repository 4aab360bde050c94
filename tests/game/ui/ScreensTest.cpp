// The screens on the real scene: the HUD texts, the game-over screen and what its buttons
// do, the restart through the wipe, the press animation and the button slides, the hints
// and the score's entrance.
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/core/PlayerPrefsX.h"
#include "game/level/DiamondLogic.h"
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
        for (auto* d : g.world.scene().FindAll<Skerrit::DiamondLogic>()) d->object()->SetOwnActive(false);  // none picked up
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

    // The next death: the screen starts fading in with restart already clickable.
    g.world.TapLeft();
    g.world.Step(20);
    g.player->LaunchGameOver();
    g.world.StepSeconds(1 + kDt);
    ASSERT_TRUE(g.Over()->activeInTree());
    EXPECT_LT(g.cm->canvasGroupGameOver->alpha, 0.1f);
    EXPECT_TRUE(g.cm->buttonRestart->interactable);
    EXPECT_EQ(g.events.Count("OnGameOverEnded"), 2);
}

TEST(GameOverScreen, RestartFreezesTheButtonsUnderTheWipeAndReloadsInTheColourOfThatMoment) {
    Screens g;
    g.DieAndShowScreen();
    Engine::Camera* cam = Engine::Camera::Main(g.world.scene());
    cam->clearColor = Engine::Color::Hex(0x8E3B6B);
    std::vector<Engine::Transform*> rows;
    for (const char* name : {"RowLife", "RowDiamond", "RowRestart", "RowMask"}) rows.push_back(g.Obj(name)->transform());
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
    for (auto* b : g.world.scene().FindAll<Skerrit::ButtonAnimation>()) EXPECT_FALSE(b->interactable) << b->object()->name;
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

TEST(ButtonPress, APressDuringTheSlideInDoesNothingAtAll) {
    Screens g;
    auto* rows = g.world.scene().CreateObject("probe")->Add<RowsProbe>();
    g.world.Step(5);
    g.player->LaunchGameOver();
    g.world.StepSeconds(1 + kDt);
    ASSERT_TRUE(g.Over()->activeInTree());
    EXPECT_EQ(rows->x, (std::vector<float>{2160, -2160, 2160, -2160})) << "off screen, from alternate sides";
    g.world.StepSeconds(0.7f);  // nearly home, still arriving
    auto* press = g.Obj("ButtonContinueWithLife")->Get<Skerrit::ButtonAnimation>();
    ASSERT_FALSE(press->interactable);
    g.Press("ButtonContinueWithLife");
    g.world.Step(3);
    EXPECT_EQ(press->transform()->localScale().x, 1) << "no squeeze";
    g.world.StepSeconds(0.5f);
    EXPECT_TRUE(press->interactable) << "unlocked on arrival";
    EXPECT_EQ(g.gm->GetLife(), 3);
    EXPECT_TRUE(g.player->isGameOver);
}

TEST(ButtonPress, ASecondPressMidSqueezeHandsOnOnceAndTheButtonEndsSmaller) {
    Screens g;
    g.DieAndShowScreen();
    auto* press = g.Obj("ButtonMask")->Get<Skerrit::ButtonAnimation>();
    Engine::Transform* t = press->transform();
    press->OnClick({});
    g.world.Step(6);
    const float mid = t->localScale().x;
    ASSERT_LT(mid, 1);
    ASSERT_GT(mid, 0.5f);
    press->OnClick({});
    g.world.StepSeconds(0.5f);
    EXPECT_EQ(g.cm->buttonCloseMask->clicked.Count(), 1) << "handed on once";
    EXPECT_FLOAT_EQ(t->localScale().x, mid) << "sprang back to twice the smaller squeeze";
    EXPECT_FLOAT_EQ(t->localScale().y, mid);
}

TEST(Hints, APulseAlwaysEndsAtOneOneZeroAndTheFirstTapSendsThemOut2sLater) {
    Screens g;
    auto* tuto = g.world.scene().FindFirst<Skerrit::AnimationTextTuto>();
    ASSERT_NE(tuto, nullptr);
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
