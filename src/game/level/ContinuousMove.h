// The chasing spike wall.
#pragma once
#include <vector>

#include "engine/core/Transform.h"
#include "game/core/BehaviorHelper.h"
#include "game/core/FrameOrder.h"

namespace Corvala::Skerrit {

// Holds the wall's scene references and motion state. OnFirstFrame needs spikes and spikeToClone
// already set; after that the event handlers only change isMoving and speed, which OnFrame reads.
class ContinuousMove : public BehaviorHelper {
public:
    ContinuousMove() { SetFrameOrder(FrameOrder::kWall); }
    bool BLOCK_ME = false;
    Engine::Ref<Engine::Transform> spikes;
    Engine::Ref<Engine::Transform> spikeToClone;
    bool isMoving = false;
    // Counts in hundredths of a unit per second: 100 point events add 1, whatever points each
    // carries.
    float speed = 1;
    std::vector<Engine::Ref<Engine::Transform>> l;

    Engine::HandlerTable Handlers() const override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnContactBegin(Engine::Collider* other) override;

    void DoMove();
    void StopMove();
    void OnSetPoint(int p);
    float GetDistance();
    void Reposition();
    void DoContinueRestart();
    void DoMoveSpikes();
};

}  // namespace Corvala::Skerrit
