#include "game/level/DiamondLogic.h"

#include "engine/core/SceneObject.h"
#include "game/core/Counter.h"
#include "game/core/GameManager.h"

namespace Corvala::Skerrit {

namespace {
constexpr float kPickupDistance = 0.1f;
}

void DiamondLogic::OnFrame() {
    if (!p) p = playerTransform();
    if (!p) return;
    Engine::Vec3 a = p->position();
    Engine::Vec3 b = transform()->position();
    Engine::Vec2 d{a.x - b.x, a.y - b.y};
    if (d.x * d.x + d.y * d.y >= kPickupDistance * kPickupDistance) return;
    // The count lives in the store: read and write it through the property.
    if (GameManager* gm = gameManager()) gm->SetDiamond(AddToCounter(gm->diamond(), 1));
    object()->SetOwnActive(false);
}

}  // namespace Corvala::Skerrit
