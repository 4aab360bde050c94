// A background strip that drifts against the camera's horizontal motion and, when looping,
// carries the part that has left the view on the left round to its right end.
#pragma once
#include <vector>

#include "engine/core/SceneObject.h"
#include "game/core/BehaviorHelper.h"
#include "game/core/FrameOrder.h"

namespace Corvala::Skerrit {

class Parallaxing : public BehaviorHelper {
public:
    Parallaxing() { SetFrameOrder(FrameOrder::kBackdrop); }

    // Scene settings first.
    bool isLooping = false;
    std::vector<Engine::Ref<Engine::SceneObject>> backgroundPart;  // by world x, built at the first frame
    Engine::Vec3 previousCamPos;
    float smoothing = 1;  // catch-up rate per second

    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace Corvala::Skerrit
