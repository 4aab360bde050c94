// The screen layer of the game scene: the HUD, the hints, the game-over screen, the mask
// shop's panel and the wipe.
#pragma once
#include "engine/core/Scene.h"
#include "game/scene/SceneBuild.h"

namespace Corvala::Skerrit {

// Creates two roots, the screens' canvas and then the wipe's; the wipe must come second so
// that everything on the screens has started before it opens.
// Adds this part's pictures to those a host draws ahead (they are otherwise drawn at the first
// build).
void AddScreensArt(SceneBuild::ArtAhead& art);
void BuildScreens(Engine::Scene& scene);

}  // namespace Corvala::Skerrit
