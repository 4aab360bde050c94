// A button's press: it squeezes to half its size, hands the press to the screen layer once
// the squeeze is over, and springs back to the size it had before it was first pressed.
#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "tween/Tween.h"

namespace Corvala::Skerrit {

class ButtonAnimation : public Engine::Component, public Engine::IClickReceiver {
public:
    bool interactable = true;  // a button group switches it while its buttons move
    float animTime = 0.2f;     // seconds of the squeeze, and of the spring-back

    void OnClick(const Engine::PointerInfo& e) override;
    void DoScale(float toS, float duration, Tweening::Fn<void()> OnCompete);

private:
    void OnSqueezed();

    // The size the button rests at, remembered by the press that finds it at rest and kept
    // until a spring-back reaches it: presses that come faster than the squeeze all aim at it.
    std::optional<float> restScale_;
};

}  // namespace Corvala::Skerrit
