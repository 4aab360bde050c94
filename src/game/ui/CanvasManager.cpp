#include "game/ui/CanvasManager.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/store/Prefs.h"
#include "game/core/Counter.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsX.h"
#include "game/core/SettingsKeys.h"
#include "game/player/PlayerManager.h"
#include "game/ui/AnimButtonHierarchy.h"
#include "game/ui/AnimationTransition.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

namespace {

std::string Count(int n) { return "x " + std::to_string(n); }

// Opacity tweens of a panel group, stopped with the group.
Tweening::Tween& FadeTo(Engine::PanelGroup* g, float to, float seconds) {
    return Tweening::Tweens().Animate([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, to, seconds).Target(g);
}

}  // namespace

void CanvasManager::OnCreate() { instance = this; }

Engine::HandlerTable CanvasManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnSetPoint, &CanvasManager::SetPointText>(),
        Engine::On<&GameManager::OnSetDiamond, &CanvasManager::SetDiamondText>(),
        Engine::On<&GameManager::OnGameStart, &CanvasManager::OnGameStart>(),
        Engine::On<&GameManager::OnGameOverEnded, &CanvasManager::OnGameOverEnded>(),
    };
    return table;
}

float CanvasManager::alphaInstruction() const { return canvasGroupInstruction->alpha; }
void CanvasManager::SetAlphaInstruction(float alpha) { canvasGroupInstruction->alpha = alpha; }

void CanvasManager::OnFirstFrame() {
    GameManager* gm = gameManager();
    SetBestScoreText(gm->GestBestScore());
    SetPointText(0);
    lastScoreText->text = "Last: " + std::to_string(gm->GestLastScore());
    ShowLife();
    SetAlphaInstruction(1);
    canvasGroupGameOver->alpha = 0;
    canvasGroupMaskShop->alpha = 0;
    canvasGroupGameOver->object()->SetOwnActive(false);
    SetDiamondText(gm->diamond());
}

// ---- HUD ----

void CanvasManager::SetPointText(int point) {
    scoreText->text = std::to_string(point);
    if (point > gameManager()->GestBestScore()) SetBestScoreText(point);
}

void CanvasManager::SetDiamondText(int diamond) { diamondText->text = Count(diamond); }

// A run starting changes nothing on screen: the instruction panel keeps its opacity.
void CanvasManager::OnGameStart() {}

void CanvasManager::SetBestScoreText(int p) { bestScoreText->text = "best: " + std::to_string(p); }

void CanvasManager::ShowLife() { lifeText->text = Count(gameManager()->GetLife()); }

// ---- The game-over screen ----

void CanvasManager::OnGameOverEnded() {
    ButtonLogic();
    Engine::PanelGroup* g = canvasGroupGameOver.get();
    g->interactable = true;  // locked since the last continue
    g->alpha = 0;
    g->object()->SetOwnActive(true);
    FadeTo(g, 1, timeAlphaAnim).OnDone([this] { AddButtonListener(); });
}

void CanvasManager::ButtonLogic() {
    GameManager* gm = gameManager();
    ActivateButton(buttonContinueWithLife.get(), gm->GetLife() > 0);
    ActivateButton(buttonGetFreeLife.get(), true);
    ActivateButton(buttonGetFreeDiamonds.get(), true);
    ActivateButton(buttonContinueWithDiamond.get(), gm->diamond() >= 100);
}

void CanvasManager::ActivateButton(Engine::Button* b, bool activate) {
    b->object()->Get<Engine::PanelGroup>()->alpha = activate ? 1.f : 0.5f;
    b->interactable = activate;
}

void CanvasManager::AddButtonListener() {
    ButtonLogic();
    buttonRestart->interactable = true;
}

void CanvasManager::RemoveListener() {
    buttonContinueWithLife->interactable = false;
    buttonGetFreeLife->interactable = true;
    buttonGetFreeDiamonds->interactable = true;
    buttonContinueWithDiamond->interactable = false;
    buttonRestart->interactable = false;
}

void CanvasManager::SetCanvasGroupGameOverAlpha(float fromA, float toA) {
    Engine::PanelGroup* g = canvasGroupGameOver.get();
    Tweening::ValueTo(fromA, toA, timeAlphaAnim, [g](float a) { g->alpha = a; }).Target(g).OnDone([this, g, toA] {
        g->alpha = toA;
        if (toA == 0) g->object()->SetOwnActive(false);
        AddButtonListener();
    });
}

// ---- Presses ----

void CanvasManager::OnClickedButton(Engine::SceneObject* b) {
    auto* button = b ? b->Get<Engine::Button>() : nullptr;
    // A squeeze that began before its screen was locked is handed on after: the lock holds.
    if (!button || !button->IsInteractable()) return;
    // First match wins: a name holding both "GameOver" and "ButtonMask" restarts.
    const std::string_view name = b->name;
    auto has = [name](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (has("ContinueWithLife")) {
        OnClickedContinueWithLife();
    } else if (has("ContinueWithDiamond")) {
        OnClickedContinueWithDiamond();
    } else if (has("ButtonGet3Life") || has("ButtonGet300Diamonds")) {
        // The rewarded video is started by the scene's own wiring; its rewards come back
        // through SetLife and SetDim.
    } else if (has("GameOver")) {
        OnClickedRestart();
    } else if (has("ButtonMask")) {
        OnClickedButtonMask();
    }
}

// Once the player has chosen, the screen takes no press until it is shown again: a tap
// during its fade-out hops, and must not open the shop or start a video as well.
void CanvasManager::LockGameOverScreen() { canvasGroupGameOver->interactable = false; }

void CanvasManager::OnClickedContinueWithLife() {
    LockGameOverScreen();
    RemoveListener();
    SetCanvasGroupGameOverAlpha(1, 0);
    gameManager()->AddLife(-1);
    ShowLife();
    playerManager()->Continue();
}

void CanvasManager::OnClickedContinueWithDiamond() {
    LockGameOverScreen();
    RemoveListener();
    SetCanvasGroupGameOverAlpha(1, 0);
    GameManager* gm = gameManager();
    gm->SetDiamond(AddToCounter(gm->diamond(), -100));
    playerManager()->Continue();
}

void CanvasManager::OnClickedRestart() {
    LockGameOverScreen();
    // The groups' slide-outs are stopped at once with every other tween: they stay where
    // they are, locked, under the closing wipe.
    for (AnimButtonHierarchy* group : object()->scene()->FindAll<AnimButtonHierarchy>()) group->DoAnimOut();
    Tweening::Tweens().StopAll();
    ShowAds();
    m_animationTransition->DoAnimationIn([this] { OnRestartWipeClosed(); });
}

void CanvasManager::OnRestartWipeClosed() {
    RemoveListener();
    // The next scene opens in the colour of this moment.
    PlayerPrefsX::SetColor(SettingsKeys::BackgroundColor, cam()->clearColor);
    Prefs::Flush();
    Tweening::Tweens().StopAll();
    Engine::App::CollectMemory();
    Engine::App::ReleaseUnused();
    Engine::App::ReloadScene();
    Engine::App::ReleaseUnused();
    Engine::App::CollectMemory();
}

void CanvasManager::ShowAds() {
    int c = AddToCounter(Prefs::ReadInt(SettingsKeys::GameOverCount, SettingsKeys::GameOverCountDefault), 1);
    Prefs::WriteInt(SettingsKeys::GameOverCount, c);
    Prefs::Flush();
    if (c >= numberOfPlayToShowInterstitial) {
        Engine::Log::Warning("Showing ads needs the Brisklet ad plug-in; get it from " + BriskletsURL);
        Engine::Log::Warning("This game is already prepared for the Brisklet plug-in.");
        Engine::Log::Warning("Import the plug-in and the game shows ads and earns from them; nothing else is needed.");
        Engine::Log::Warning("Brisklet: " + BriskletsURL);
        c = 0;
    }
    Prefs::WriteInt(SettingsKeys::GameOverCount, c);
    Prefs::Flush();
}

// ---- The mask shop ----

void CanvasManager::OnClickedButtonMask() {
    Engine::PanelGroup* g = canvasGroupMaskShop.get();
    g->alpha = 0;
    g->object()->SetOwnActive(true);
    FadeTo(g, 1, 1);
    g->interactable = true;
    g->blocksPointer = true;
    // Added on every opening and never removed: n openings close n times at one press,
    // which looks the same as once.
    buttonCloseMask->clicked.Add([this] { CloseButtonMask(); });
}

void CanvasManager::CloseButtonMask() {
    Engine::PanelGroup* g = canvasGroupMaskShop.get();
    FadeTo(g, 0, 1).OnDone([g] {
        g->blocksPointer = false;
        g->alpha = 0;
        g->object()->SetOwnActive(false);
    });
    // Still blocking rays while it fades: nothing under it can be pressed.
    g->interactable = false;
    // A purchase may have spent the diamonds a continue was offered for.
    if (gameManager()->diamond() < 100) ActivateButton(buttonContinueWithDiamond.get(), false);
}

// ---- Rewards ----

// A reward can make a continue affordable: the buttons follow the new counts as they do at a
// game over.
void CanvasManager::SetLife() {
    gameManager()->AddLife(3);
    ShowLife();
    ButtonLogic();
}

void CanvasManager::SetDim() {
    GameManager* gm = gameManager();
    gm->SetDiamond(AddToCounter(gm->diamond(), 20));
    diamondText->text = Count(gm->diamond());
    ButtonLogic();
}

// ---- Transition events ----

void CanvasManager::_AnimationTransitionInStart() {
    if (OnAnimationTransitionInStart.HasSubscribers()) OnAnimationTransitionInStart.Raise();
}
void CanvasManager::_AnimationTransitionInEnd() {
    if (OnAnimationTransitionInEnd.HasSubscribers()) OnAnimationTransitionInEnd.Raise();
}
void CanvasManager::_AnimationTransitionOutStart() {
    if (OnAnimationTransitionOutStart.HasSubscribers()) OnAnimationTransitionOutStart.Raise();
}
void CanvasManager::_AnimationTransitionOutEnd() {
    if (OnAnimationTransitionOutEnd.HasSubscribers()) OnAnimationTransitionOutEnd.Raise();
}

}  // namespace Corvala::Skerrit
