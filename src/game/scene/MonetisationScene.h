// The ads' and the rate prompt's part of the game scene: the house ads' look, the ad front
// with its "no video" note, the rate popup, and the free-reward buttons' wiring.
#pragma once
#include "engine/core/Scene.h"
#include "game/scene/SceneBuild.h"

namespace Corvala::Skerrit {

class GameManager;

// The store page the rate prompt opens; a packager sets it when configuring the build
// (-DSKERRIT_STORE_URL=...).
const char* StorePage();

// After the screens and the run controller: it wires the screens' reward buttons to gm.
// Adds this part's pictures to those a host draws ahead (they are otherwise drawn at the first
// build).
void AddMonetisationArt(SceneBuild::ArtAhead& art);
void BuildMonetisation(Engine::Scene& scene, GameManager* gm);

}  // namespace Corvala::Skerrit
