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
    // Returns the listener's id, for Remove: a component takes off its own listeners and
    // leaves the others'.
    int Add(std::function<void()> f) {
        listeners_.push_back({++lastId_, std::move(f)});
        return lastId_;
    }
    bool Remove(int id);  // false when no listener has that id
    void Clear() { listeners_.clear(); }
    int Count() const { return int(listeners_.size()); }
    void Fire();

private:
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    int lastId_ = 0;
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
