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
    Color stored = colors.front();
    // A stored value that cannot be read would come back as transparent black (and could
    // show whatever lies behind the window): the palette's first colour serves instead, until
    // the next fade writes a good one.
    if (Engine::Prefs::Has(Key())) {
        const std::vector<float> f = PlayerPrefsX::GetFloatArray(Key());
        if (f.size() >= 4) stored = {f[0], f[1], f[2], f[3]};
    }
    cam()->clearColor = stored;
}

bool ColorManager::HasPalette() {
    if (!colors.empty()) return true;
    if (!reportedEmptyPalette_) Engine::Log::Error("ColorManager: the palette is empty; the background keeps its colour");
    reportedEmptyPalette_ = true;
    return false;
}

}  // namespace Corvala::Skerrit
