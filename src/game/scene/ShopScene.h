// The mask shop's content: the carousel of mask icons and its two arrows, built into the
// area the screens give it inside the shop's panel.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "game/scene/SceneBuild.h"

namespace Corvala::Skerrit {

// The masks on sale, in carousel order; the first stands for no mask and is free.
struct MaskOffer {
    const char* key;                                // the icon's object name: its unlock key in the store
    const char* label;                              // shown over the icon
    int price;                                      // diamonds
    std::shared_ptr<const Engine::Sprite> picture;  // none for the first
};
const std::vector<MaskOffer>& MaskOffers();

// Fills `area` (a UI element of the shop's panel) with the carousel.
// Adds this part's pictures to those a host draws ahead (they are otherwise drawn at the first
// build).
void AddShopArt(SceneBuild::ArtAhead& art);
void BuildMaskShop(Engine::Scene& scene, Engine::SceneObject* area);

}  // namespace Corvala::Skerrit
