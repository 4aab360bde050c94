// Gives a sprite the camera's clear colour, one frame late, quantised to 8 bits a channel.
#pragma once
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class UpdateSpriteColor : public BehaviorHelper {
public:
    Engine::Ref<Engine::SpriteDrawer> image;

    void OnFirstFrame() override;

    // Each channel clamped to [0, 1], taken to 8 bits (truncated) and back.
    static Engine::Color Quantised(Engine::Color c);

private:
    Engine::Routine FollowClearColor();
};

}  // namespace Corvala::Skerrit
