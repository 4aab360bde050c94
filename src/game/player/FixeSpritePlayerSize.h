// Scales the block's picture and shadow so that the picture is one world unit wide.
#pragma once
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace Corvala::Skerrit {

class FixeSpritePlayerSize : public Engine::Component {
public:
    Engine::Ref<Engine::SpriteDrawer> sprite;
    Engine::Ref<Engine::SpriteDrawer> shadow;
    void FixSize();
};

}  // namespace Corvala::Skerrit
