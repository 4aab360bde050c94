// Opens the scene's wipe: it covers the very first frame and starts to open just before the
// manager's own first frame, which is the cue for every entrance of the scene.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/ui/AnimationTransition.h"

namespace Corvala::Skerrit {

class AnimationTransitionManager : public Engine::Component {
public:
    Engine::Ref<AnimationTransition> animationTransition;

    void OnCreate() override;
    void OnFirstFrame() override;
    void DoAnimIn(AnimationTransition::Callback callback);
};

}  // namespace Corvala::Skerrit
