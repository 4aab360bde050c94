#include "game/level/PlatformLogic.h"

#include "engine/Camera.h"
#include "game/core/GameManager.h"
#include "game/level/DiamondLogic.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

namespace {
constexpr float kFallDuration = 2;

void SetActive(Engine::GameObject* obj, bool on) {
    if (obj) obj->SetActive(on);
}
}  // namespace

void PlatformLogic::SetPosition(Engine::Vec2 position) { transform()->SetPosition({position.x, position.y, 0}); }

void PlatformLogic::HideExtras() {
    SetActive(lastScore.get(), false);
    SetActive(bestScore.get(), false);
    if (diamond) SetActive(diamond->gameObject(), false);
}

void PlatformLogic::Awake() {
    col = GetComponent<Engine::Collider2D>();
    HideExtras();
}

void PlatformLogic::OnEnable() {
    if (col) col->SetEnabled(true);
    Tweening::KillTweens(transform());
}

// A platform taken from the pool shows no marker and no diamond unless the layout sets them.
void PlatformLogic::OnDisable() {
    HideExtras();
    Tweening::KillTweens(transform());
}

void PlatformLogic::ActivateDiamond() {
    if (diamond) SetActive(diamond->gameObject(), true);
}

void PlatformLogic::DoMove() {
    Engine::Camera* c = cam();
    float h = c ? c->orthographicSize : 0;
    float y = transform()->position().y;
    // A full view height down takes the platform out of sight.
    Tweening::DOMoveY(transform(), y - 2 * h, kFallDuration).OnComplete([this] {
        gameObject()->SetActive(false);
        if (GameManager* gm = gameManager()) gm->DoSpawn();
        // A second fall started meanwhile must not recycle the platform again.
        Tweening::KillTweens(transform());
    });
}

}  // namespace Corvala::Skerrit
