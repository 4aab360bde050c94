#include "game/monetisation/RateUsManager.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Prefs.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsKeys.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

namespace {

constexpr float kFadeSeconds = 1;

Tweening::Tween& FadeTo(Engine::PanelGroup* g, float to) {
    return Tweening::Tweens()
        .Animate([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, to, kFadeSeconds)
        .Target(g);
}

void Store(int value) {
    Prefs::WriteInt(SettingsKeys::NumOfLevelPlayed, value);
    Prefs::Flush();
}

}  // namespace

Engine::HandlerTable RateUsManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnGameOverStarted, &RateUsManager::CheckIfPromptRateDialogue>(),
    };
    return table;
}

void RateUsManager::OnCreate() {
    popupPanelGroup->alpha = 0;
    popupPanelGroup->object()->SetOwnActive(false);
}

void RateUsManager::CheckIfPromptRateDialogue() {
    const int n = Prefs::ReadInt(SettingsKeys::NumOfLevelPlayed, SettingsKeys::NumOfLevelPlayedDefault);
    if (n == SettingsKeys::NumOfLevelPlayedNeverAskAgain) return;
    if (n < NumberOfLevelPlayedToShowRateUs) {  // n + 1 <= the limit, without overflow at the top
        Store(n + 1);
        return;
    }
    // Due: the count stays where it is, so every game over asks until an answer comes. A build
    // with no store page never asks: yes would lead nowhere.
    if (!ANDROIDURL.empty()) PromptPopup();
    Prefs::Flush();
}

void RateUsManager::PromptPopup() {
    Engine::PanelGroup* g = popupPanelGroup.get();
    g->alpha = 0;
    g->object()->SetOwnActive(true);
    // The answers are inert until the popup is fully in.
    FadeTo(g, 1).OnDone([this] { AddButtonListeners(); });
}

void RateUsManager::HidePopup() {
    Engine::PanelGroup* g = popupPanelGroup.get();
    g->alpha = 1;
    // Answers stay live through the fade-out: a second press runs its answer too.
    FadeTo(g, 0).OnDone([this, g] {
        g->object()->SetOwnActive(false);
        RemoveButtonListener();
    });
}

void RateUsManager::OnClickedYes() {
    Store(SettingsKeys::NumOfLevelPlayedNeverAskAgain);
    // Whatever the opener makes of it, the player has answered.
    Engine::App::OpenLink(ANDROIDURL);
    HidePopup();
}

void RateUsManager::OnClickedLater() {
    Store(0);
    HidePopup();
}

void RateUsManager::OnClickedNever() {
    Store(SettingsKeys::NumOfLevelPlayedNeverAskAgain);
    HidePopup();
}

void RateUsManager::AddButtonListeners() {
    auto attach = [this](Engine::Button* b, void (RateUsManager::*answer)()) {
        attached_.push_back({b, b->clicked.Add([this, answer] { (this->*answer)(); })});
    };
    attach(btnYes.get(), &RateUsManager::OnClickedYes);
    attach(btnLater.get(), &RateUsManager::OnClickedLater);
    attach(btnNever.get(), &RateUsManager::OnClickedNever);
}

void RateUsManager::RemoveButtonListener() {
    for (const Attached& a : attached_)
        if (Engine::Button* b = a.button.get()) b->clicked.Remove(a.id);
    attached_.clear();
}

}  // namespace Corvala::Skerrit
