// A decor sprite behind the staircase: at every hop it slides against the hop, further and
// for longer the larger it is, and once it has left the view it makes way for a new one
// ahead of the player.
#pragma once
#include "engine/render/Sprite.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class ParallaxSprite : public BehaviorHelper {
public:
    Engine::Ref<Engine::SpriteDrawer> rend;

    // The depth factor: the local scale on x.
    float smoothing() const;
    bool IsVisibleByCam();

    Engine::HandlerTable Handlers() const override;
    void OnEnabled() override;
    void OnDisabled() override;

    void OnPlayerJump(float animTime, float distX, float distY, float jumpHeight);
};

}  // namespace Corvala::Skerrit
