// The note that a rewarded video was asked for while none is ready: shown for kShowSeconds
// of real time each time its object becomes active (the game may be paused), fading out at
// the end, then it deactivates its own object.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/PanelGroup.h"

namespace Corvala::Skerrit {

class AdLoadingNote : public Engine::Component {
public:
    static constexpr float kShowSeconds = 2;
    static constexpr float kFadeSeconds = 0.3f;  // the last part of the time shown

    Engine::Ref<Engine::PanelGroup> group;  // faded; its own object's group

    void OnEnabled() override;

private:
    Engine::Routine Show();
};

}  // namespace Corvala::Skerrit
