// Stretches its object's sprite, just before the first frame, to cover the camera's view.
#pragma once
#include "engine/core/Component.h"

namespace Corvala::Skerrit {

class ResizeBackgroundSize : public Engine::Component {
public:
    void OnFirstFrame() override;
};

}  // namespace Corvala::Skerrit
