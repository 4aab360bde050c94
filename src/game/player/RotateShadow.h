// Copies the rotation of another transform every frame.
#pragma once
#include "engine/Component.h"
#include "engine/Transform.h"

namespace Corvala::Skerrit {

class RotateShadow : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> playerTransform;
    void Update() override;
};

}  // namespace Corvala::Skerrit
