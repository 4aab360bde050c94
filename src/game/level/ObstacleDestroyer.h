// Takes its object out of play when something enters its trigger area.
#pragma once
#include "engine/core/Component.h"

namespace Corvala::Skerrit {

class ObstacleDestroyer : public Engine::Component {
public:
    void OnContactBegin(Engine::Collider* other) override;
};

}  // namespace Corvala::Skerrit
