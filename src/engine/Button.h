// A button: calls its click listeners on a click (down and up on it) while it is
// interactable and every panel group above it accepts input.
#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/PointerEvents.h"

namespace Corvala::Engine {

// The listener list. Listeners added while it runs wait for the next click.
class ButtonClickedEvent {
public:
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int Count() const { return int(listeners_.size()); }
    void Invoke();

private:
    std::vector<std::function<void()>> listeners_;
};

class Button : public Component, public IPointerClickHandler {
public:
    ButtonClickedEvent onClick;
    bool interactable = true;  // the clickable flag

    // Own flag, and no panel group above it that refuses input.
    bool IsInteractable() const;
    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace Corvala::Engine
