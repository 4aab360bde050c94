// Scales the block's picture and shadow so that the picture is one world unit wide.
#pragma once
#include "engine/Component.h"
#include "engine/Sprite.h"

namespace Corvala::Skerrit {

class FixeSpritePlayerSize : public Engine::Component {
public:
    Engine::Ref<Engine::SpriteRenderer> sprite;
    Engine::Ref<Engine::SpriteRenderer> shadow;
    void FixSize();
};

}  // namespace Corvala::Skerrit
