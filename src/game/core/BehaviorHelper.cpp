/*
 * Gives behaviours their shared managers, camera and player transform on demand. Each getter
 * returns its cached reference while that is live and otherwise searches again, so callers need no
 * set-up order, and a replaced object is found once the old reference reads null. A getter can
 * return null when its search finds nothing.
 */
#include "game/core/BehaviorHelper.h"

#include "engine/core/Runtime.h"
#include "game/audio/SoundManager.h"
#include "game/backdrop/ColorManager.h"
#include "game/backdrop/MainCameraManager.h"
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/player/PlayerManager.h"
#include "game/ui/CanvasManager.h"

namespace Corvala::Skerrit {

namespace {
template <class T>
T* Lookup(Engine::Ref<T>& cache) {
    // A search that finds nothing leaves the cache empty, so the scene is searched again on the
    // next call.
    if (T* live = cache.get()) return live;
    cache = Engine::Runtime::Current().scene().FindFirst<T>();
    return cache.get();
}
}  // namespace

GameManager* BehaviorHelper::gameManager() { return Lookup(_gameManager); }
PlayerManager* BehaviorHelper::playerManager() { return Lookup(_playerManager); }
SoundManager* BehaviorHelper::soundManager() { return Lookup(_soundManager); }
MainCameraManager* BehaviorHelper::mainCameraManager() { return Lookup(_mainCameraManager); }
ColorManager* BehaviorHelper::colorManager() { return Lookup(_colorManager); }
ContinuousMove* BehaviorHelper::continuousMove() { return Lookup(_continuousMove); }
CanvasManager* BehaviorHelper::canvasManager() { return Lookup(_canvasManager); }

Engine::Camera* BehaviorHelper::cam() {
    if (auto* c = _cam.get()) return c;
    // Main is asked only when the cached camera is gone; a change of main camera goes unnoticed
    // while the old one lives.
    _cam = Engine::Camera::Main();
    return _cam.get();
}

Engine::Transform* BehaviorHelper::camTransform() {
    if (auto* t = _camTransform.get()) return t;
    Engine::Camera* c = Engine::Camera::Main();
    // Storing null for a missing camera makes the next call try again.
    _camTransform = c ? c->transform() : nullptr;
    return _camTransform.get();
}

Engine::Transform* BehaviorHelper::playerTransform() {
    // The manager comes first, so without one the result is null even if a transform is still
    // cached.
    PlayerManager* p = playerManager();
    if (!p) return nullptr;
    if (auto* t = _playerTransform.get()) return t;
    _playerTransform = p->transform();
    return _playerTransform.get();
}

}  // namespace Corvala::Skerrit
