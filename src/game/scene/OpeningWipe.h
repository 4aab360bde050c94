// Opens the scene: announces the opening transition just before the first frame and its
// end a moment later, so the block, the camera and the hints play their entrances.
#pragma once
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class OpeningWipe : public BehaviorHelper {
public:
    float duration = 0.6f;  // seconds of real time until the opening has ended
    void OnFirstFrame() override;
};

}  // namespace Corvala::Skerrit
