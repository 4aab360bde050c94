// A picture (or a solid colour when it has no sprite) filling its element's rectangle.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace Corvala::Engine {

class UiImage : public Component {
public:
    std::shared_ptr<const Sprite> sprite;  // null: a solid rectangle in `color`
    Color color = Color::White();          // tint
    float fill = 1;                        // share shown, from the left edge (0..1)
    bool takesPointer = true;              // takes pointer rays

    // Listed with the scene while enabled (Scene::Registered), so a pointer ray tests only
    // live elements instead of walking the canvases.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
