// Base of most game components: lazily cached lookups of the shared managers and the main
// camera. Each lookup searches the scene once and again only when its object is gone.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace Corvala::Skerrit {

class GameManager;
class PlayerManager;
class SoundManager;
class MainCameraManager;
class ColorManager;
class ContinuousMove;
class CanvasManager;

class BehaviorHelper : public Engine::Component {
public:
    GameManager* gameManager();
    PlayerManager* playerManager();
    Engine::Transform* playerTransform();
    SoundManager* soundManager();
    Engine::Camera* cam();
    MainCameraManager* mainCameraManager();
    Engine::Transform* camTransform();
    ColorManager* colorManager();
    ContinuousMove* continuousMove();
    CanvasManager* canvasManager();

private:
    Engine::Ref<GameManager> _gameManager;
    Engine::Ref<PlayerManager> _playerManager;
    Engine::Ref<Engine::Transform> _playerTransform;
    Engine::Ref<SoundManager> _soundManager;
    Engine::Ref<Engine::Camera> _cam;
    Engine::Ref<MainCameraManager> _mainCameraManager;
    Engine::Ref<Engine::Transform> _camTransform;
    Engine::Ref<ColorManager> _colorManager;
    Engine::Ref<ContinuousMove> _continuousMove;
    Engine::Ref<CanvasManager> _canvasManager;
};

}  // namespace Corvala::Skerrit
