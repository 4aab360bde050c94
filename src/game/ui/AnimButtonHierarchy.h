// A container of buttons whose children slide in from alternate sides whenever it is
// enabled; its buttons take presses only once they have arrived.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Corvala::Skerrit {

class ButtonAnimation;

class AnimButtonHierarchy : public Engine::Component {
public:
    float delay = 0;  // seconds before the children start to move

    void OnEnabled() override;
    void DoAnimIn();
    void DoAnimOut();

private:
    using Buttons = std::vector<Engine::Ref<ButtonAnimation>>;
    // Every press animation on this object and its active descendants, all locked.
    std::shared_ptr<Buttons> CollectLocked();
    static void SetInteractable(const Buttons& buttons, bool on);
};

}  // namespace Corvala::Skerrit
