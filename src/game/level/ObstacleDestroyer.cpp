#include "game/level/ObstacleDestroyer.h"

#include "engine/core/SceneObject.h"

namespace Corvala::Skerrit {

// A pooled platform goes back to the pool this way without laying out a new step; the next
// top-up fills the staircase again.
void ObstacleDestroyer::OnContactBegin(Engine::Collider* /*other*/) {
    object()->SetOwnActive(false);
    transform()->SetPosition({0, 0, 0});
}

}  // namespace Corvala::Skerrit
