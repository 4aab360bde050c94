#include "game/level/ObstacleDestroyer.h"

#include "engine/GameObject.h"

namespace Corvala::Skerrit {

// A pooled platform goes back to the pool this way without laying out a new step; the next
// top-up fills the staircase again.
void ObstacleDestroyer::OnTriggerEnter2D(Engine::Collider2D* /*other*/) {
    gameObject()->SetActive(false);
    transform()->SetPosition({0, 0, 0});
}

}  // namespace Corvala::Skerrit
