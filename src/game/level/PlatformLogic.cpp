#include "game/level/PlatformLogic.h"

#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/level/DiamondLogic.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

namespace {
constexpr float kFallDuration = 2;

void SetOwnActive(Engine::SceneObject* obj, bool on) {
    if (obj) obj->SetOwnActive(on);
}
}  // namespace

void PlatformLogic::SetPosition(Engine::Vec2 position) { transform()->SetPosition({position.x, position.y, 0}); }

void PlatformLogic::HideExtras() {
    SetOwnActive(lastScore.get(), false);
    SetOwnActive(bestScore.get(), false);
    if (diamond) SetOwnActive(diamond->object(), false);
}

void PlatformLogic::OnCreate() {
    col = Get<Engine::Collider>();
    HideExtras();
}

void PlatformLogic::OnEnabled() {
    if (col) col->SetEnabled(true);
    Tweening::StopTweens(transform());
}

// A platform taken from the pool shows no marker and no diamond unless the layout sets them.
void PlatformLogic::OnDisabled() {
    HideExtras();
    Tweening::StopTweens(transform());
}

void PlatformLogic::ActivateDiamond() {
    if (diamond) SetOwnActive(diamond->object(), true);
}

void PlatformLogic::DoMove() {
    Engine::Camera* c = cam();
    float h = c ? c->halfHeight : 0;
    float y = transform()->position().y;
    // A full view height down takes the platform out of sight.
    Tweening::MoveYTo(transform(), y - 2 * h, kFallDuration).OnDone([this] {
        object()->SetOwnActive(false);
        if (GameManager* gm = gameManager()) gm->DoSpawn();
        // A second fall started meanwhile must not recycle the platform again.
        Tweening::StopTweens(transform());
    });
}

}  // namespace Corvala::Skerrit
