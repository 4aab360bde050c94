// A button: calls its click listeners on a click (down and up on it) while it is
// interactable and every panel group above it accepts input.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Corvala::Engine {

// The listener list. Listeners added while it runs wait for the next click.
class ClickListeners {
public:
    void Add(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void Clear() { listeners_.clear(); }
    int Count() const { return int(listeners_.size()); }
    void Fire();

private:
    std::vector<std::function<void()>> listeners_;
};

class Button : public Component, public IClickReceiver {
public:
    ClickListeners clicked;
    bool interactable = true;  // the clickable flag

    // Own flag, and no panel group above it that refuses input.
    bool IsInteractable() const;
    void OnClick(const PointerInfo& e) override;
};

}  // namespace Corvala::Engine
