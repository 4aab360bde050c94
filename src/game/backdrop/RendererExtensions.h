// Whether a renderer can be seen from a camera: its world box against the six planes of the
// camera's view.
#pragma once
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"

namespace Corvala::Skerrit {

struct RendererExtensions {
    // True unless the renderer's axis-aligned world box lies wholly outside one plane.
    static bool IsVisibleFrom(const Engine::SpriteDrawer& renderer, const Engine::Camera& camera);
};

}  // namespace Corvala::Skerrit
