// The chasing spike wall.
#pragma once
#include <vector>

#include "engine/Transform.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class ContinuousMove : public BehaviorHelper {
public:
    bool BLOCK_ME = false;
    Engine::Ref<Engine::Transform> spikes;
    Engine::Ref<Engine::Transform> spikeToClone;
    bool isMoving = false;
    float speed = 1;
    std::vector<Engine::Ref<Engine::Transform>> l;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Engine::Collider2D* other) override;

    void DoMove();
    void StopMove();
    void OnSetPoint(int p);
    float GetDistance();
    void Reposition();
    void DoContinueRestart();
    void DoMoveSpikes();
};

}  // namespace Corvala::Skerrit
