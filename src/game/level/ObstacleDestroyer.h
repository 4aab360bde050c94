// Takes its object out of play when something enters its trigger area.
#pragma once
#include "engine/Component.h"

namespace Corvala::Skerrit {

class ObstacleDestroyer : public Engine::Component {
public:
    void OnTriggerEnter2D(Engine::Collider2D* other) override;
};

}  // namespace Corvala::Skerrit
