// One pooled step of the staircase: its markers, its diamond and its fall.
#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class DiamondLogic;

class PlatformLogic : public BehaviorHelper {
public:
    Engine::Ref<DiamondLogic> diamond;
    Engine::Ref<Engine::SceneObject> lastScore;
    Engine::Ref<Engine::SceneObject> bestScore;
    // Found on the same object when the component wakes.
    Engine::Ref<Engine::Collider> col;

    // Places the platform at (x, y, 0) in the world.
    void SetPosition(Engine::Vec2 position);

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

    void ActivateDiamond();
    // Falls out of view; the end of the fall returns it to the pool and tops the staircase up.
    void DoMove();

private:
    void HideExtras();
};

}  // namespace Corvala::Skerrit
