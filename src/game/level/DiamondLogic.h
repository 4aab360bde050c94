// A diamond on a platform: picked up when the player comes close enough.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class DiamondLogic : public BehaviorHelper {
public:
    // The player's transform, found on the first frame and kept.
    Engine::Ref<Engine::Transform> p;

    void OnFrame() override;
};

}  // namespace Corvala::Skerrit
