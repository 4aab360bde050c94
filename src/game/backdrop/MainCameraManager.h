// Moves the main camera after the block and zooms with the distance to the spike wall.
#pragma once
#include "game/core/BehaviorHelper.h"
#include "game/core/FrameOrder.h"

namespace Corvala::Skerrit {

class MainCameraManager : public BehaviorHelper {
public:
    MainCameraManager() { SetFrameOrder(FrameOrder::kCamera); }
    bool isGameOver = false;
    float yDecal = -3.5f;
    bool canZoom = true;
    float maxZoomIn = 15;

    float animTime();
    float zoomSpeed() const { return 2; }

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;
    void OnFrame() override;

    void UpdatePos(Engine::Vec3 startPos, Engine::Vec3 finalPos);
    float GetDistance();
    void OnPlayerJumpStarted();
    void OnPlayerJumpEnded();
    void OnGameOverStarted();
    void OnAnimationTransitionOutStart();
};

}  // namespace Corvala::Skerrit
