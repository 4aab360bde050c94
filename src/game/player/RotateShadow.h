// Copies the rotation of another transform every frame.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Corvala::Skerrit {

class RotateShadow : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> playerTransform;
    void OnFrame() override;
};

}  // namespace Corvala::Skerrit
