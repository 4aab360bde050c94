// Turns the start of a touch into the three tap events.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/core/FrameOrder.h"

namespace Corvala::Skerrit {

// Announces taps through static events, so listeners bind to the class rather than to an instance,
// and OnFrame is its per-frame entry.
class InputTouch : public Engine::Component {
public:
    InputTouch() { SetFrameOrder(FrameOrder::kInput); }
    using TouchLeft = Engine::Event<InputTouch>;
    using TouchRight = Engine::Event<InputTouch>;
    using TouchScreen = Engine::Event<InputTouch>;
    // The three aliases name one type, so the compiler cannot catch a left handler bound to the
    // right event.
    static inline TouchLeft OnTouchLeft{"OnTouchLeft", Engine::kClassWide};
    static inline TouchRight OnTouchRight{"OnTouchRight", Engine::kClassWide};
    static inline TouchScreen OnTouchScreen{"OnTouchScreen", Engine::kClassWide};

    void OnFrame() override;

private:
    void _OnTouchLeft();
    void _OnTouchRight();
};

}  // namespace Corvala::Skerrit
