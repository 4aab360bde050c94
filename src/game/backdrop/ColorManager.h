// The background colour: the camera's clear colour holds, then fades to a colour drawn from
// the palette, again and again through a run, and the colour reached is stored so that the
// next scene opens with it.
#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class ColorManager : public BehaviorHelper {
public:
    // Scene settings first. The first palette entry is the colour of a fresh install.
    std::vector<Engine::Color> colors;
    float timeChangeColor = 10;  // seconds each colour holds before the next fade
    bool isGameOver = false;

    static constexpr float kFadeSeconds = 3;

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnQuit() override;

    void OnGameStart();
    void OnGameOverStarted();

private:
    void ChangeColor();
    void ApplyStoredColor();
    bool HasPalette();  // false for an empty palette, reported once

    bool reportedEmptyPalette_ = false;
};

}  // namespace Corvala::Skerrit
