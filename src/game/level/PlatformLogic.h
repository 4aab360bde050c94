// One pooled step of the staircase: its markers, its diamond and its fall.
#pragma once
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class DiamondLogic;

class PlatformLogic : public BehaviorHelper {
public:
    Engine::Ref<DiamondLogic> diamond;
    Engine::Ref<Engine::GameObject> lastScore;
    Engine::Ref<Engine::GameObject> bestScore;
    // Found on the same object when the component wakes.
    Engine::Ref<Engine::Collider2D> col;

    // Places the platform at (x, y, 0) in the world.
    void SetPosition(Engine::Vec2 position);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void ActivateDiamond();
    // Falls out of view; the end of the fall returns it to the pool and tops the staircase up.
    void DoMove();

private:
    void HideExtras();
};

}  // namespace Corvala::Skerrit
