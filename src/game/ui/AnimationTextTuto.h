// The tutorial hints, one for each half of the screen: they fly in when the opening wipe
// starts, pulse when their side is tapped, and fly out 2 s after the first tap. A run that
// ends sooner shows its game-over screen over them: they lie under its dim and its buttons,
// and take no presses.
#pragma once
#include "engine/ui/UiElement.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class AnimationTextTuto : public BehaviorHelper {
public:
    AnimationTextTuto();

    // Scene settings.
    float delay = 0;  // seconds before the children start to fly
    bool firstTouchDone = false;
    Engine::Ref<Engine::UiElement> textLeft;
    Engine::Ref<Engine::UiElement> textRight;

    // Half the player's hop: each half of a pulse.
    float animTime();

    Engine::HandlerTable Handlers() const override;
    void OnTouchLeft();
    void OnTouchRight();
    void OnTouch();
    void DoAnimIn();
    void DoAnimOut();

private:
    void Pulse(Engine::UiElement* hint);
};

}  // namespace Corvala::Skerrit
