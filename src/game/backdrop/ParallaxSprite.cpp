#include "game/backdrop/ParallaxSprite.h"

#include "engine/core/SceneObject.h"
#include "game/backdrop/RendererExtensions.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

Engine::HandlerTable ParallaxSprite::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&PlayerManager::OnPlayerJump, &ParallaxSprite::OnPlayerJump>(),
    };
    return table;
}

float ParallaxSprite::smoothing() const { return transform()->localScale().x; }

bool ParallaxSprite::IsVisibleByCam() { return RendererExtensions::IsVisibleFrom(*rend, *cam()); }

// A sprite that comes out of the pool starts still, wherever its last slides left it.
void ParallaxSprite::OnEnabled() { Tweening::StopTweens(transform()); }
void ParallaxSprite::OnDisabled() { Tweening::StopTweens(transform()); }

// Slides already under way go on: a new hop adds its own slide from wherever the sprite is.
void ParallaxSprite::OnPlayerJump(float animTime, float distX, float distY, float jumpHeight) {
    Engine::Transform* t = transform();
    const float s = smoothing();
    const Engine::Vec3 p = t->position();
    const float finalY = p.y - s * distY;
    const float finalX = p.x - s * distX;
    const float half = s * animTime / 2;

    // A dip by the hop's arc (not scaled by depth), then a linear rise back to the end height.
    Tweening::MoveYTo(t, finalY - jumpHeight, half).OnDone([t, finalY, half] {
        Tweening::MoveYTo(t, finalY, half).Ease(Tweening::Ease::Linear);
    });
    Tweening::MoveXTo(t, finalX, s * animTime).OnDone([this] {
        if (IsVisibleByCam()) return;
        object()->SetOwnActive(false);
        gameManager()->AddNewParallax();
    });
}

}  // namespace Corvala::Skerrit
