#include "game/backdrop/ColorManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/store/Prefs.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsX.h"
#include "game/core/SettingsKeys.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::Color;

namespace {
// Made once: the key is too long to be built for each write without allocating.
const std::string& Key() {
    static const std::string key = SettingsKeys::BackgroundColor;
    return key;
}
}  // namespace

Engine::HandlerTable ColorManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnGameStart, &ColorManager::OnGameStart>(),
        Engine::On<&GameManager::OnGameOverStarted, &ColorManager::OnGameOverStarted>(),
    };
    return table;
}

void ColorManager::OnCreate() { ApplyStoredColor(); }
void ColorManager::OnEnabled() { ApplyStoredColor(); }
void ColorManager::OnQuit() { Engine::Prefs::Flush(); }

void ColorManager::OnGameStart() {
    isGameOver = false;
    ChangeColor();
}

// The step under way still ends, and stores its colour.
void ColorManager::OnGameOverStarted() { isGameOver = true; }

void ColorManager::ChangeColor() {
    if (!HasPalette()) return;
    Engine::Camera* c = cam();
    const Color next = colors[size_t(Engine::Random::Between(0, int(colors.size())))];
    // Targeted at this component: the chain ends with it.
    Tweening::Tweens()
        .Animate([c] { return c->clearColor; }, [c](Color v) { c->clearColor = v; }, next, kFadeSeconds)
        .Ease(Tweening::Ease::Linear)
        .Delay(timeChangeColor)
        .Target(this)
        .OnDone([this] {
            PlayerPrefsX::SetColor(Key(), cam()->clearColor);
            if (!isGameOver) ChangeColor();
        });
}

void ColorManager::ApplyStoredColor() {
    if (!HasPalette()) return;
    // The palette's first colour only when nothing is stored: a damaged value reads as
    // transparent black, which every host shows as black, until the first fade.
    cam()->clearColor = PlayerPrefsX::GetColor(Key(), colors.front());
}

bool ColorManager::HasPalette() {
    if (!colors.empty()) return true;
    if (!reportedEmptyPalette_)
        Engine::Log::Error("ColorManager: the palette is empty; the background keeps its colour");
    reportedEmptyPalette_ = true;
    return false;
}

}  // namespace Corvala::Skerrit
