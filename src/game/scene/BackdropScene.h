// The backdrop's part of the scene: the background colour and its palette, the decor the
// run controller pools and a soft glow over the view.
#pragma once
#include "engine/core/Scene.h"
#include "game/scene/SceneBuild.h"

namespace Corvala::Skerrit {

class GameManager;

// Call once the camera and the run controller exist: the backdrop hangs off both.
// Adds this part's pictures to those a host draws ahead (they are otherwise drawn at the first
// build).
void AddBackdropArt(SceneBuild::ArtAhead& art);
void BuildBackdrop(Engine::Scene& scene, Engine::SceneObject* cameraObject, GameManager* gameManager);

}  // namespace Corvala::Skerrit
