// Drops the score label in from above the screen when the opening wipe starts.
#pragma once
#include "engine/core/Component.h"

namespace Corvala::Skerrit {

class AnimationScore : public Engine::Component {
public:
    float delay = 0;  // seconds before the label starts to drop

    // Subscribes here rather than when enabled: the scene's start-up order lets this run
    // before the wipe starts to open.
    void OnFirstFrame() override;
    void OnDisabled() override;
    void DoAnimIn();
};

}  // namespace Corvala::Skerrit
