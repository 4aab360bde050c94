#include "game/backdrop/RendererExtensions.h"

namespace Corvala::Skerrit {

// The engine's frustum test is that plane-and-box test.
bool RendererExtensions::IsVisibleFrom(const Engine::SpriteDrawer& renderer, const Engine::Camera& camera) {
    return renderer.IsVisibleFrom(camera);
}

}  // namespace Corvala::Skerrit
