// The mask shop's carousel: five slots around the centre item, stepped one item at a time
// with a short slide and scale; the list wraps at both ends. It knows nothing of prices or
// selection, which stay with each icon.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiElement.h"

namespace Corvala::Skerrit {

class SelectMaskLogic : public Engine::Component {
public:
    SelectMaskLogic();

    // Scene settings.
    Engine::Ref<Engine::Button> buttonNext;      // the left neighbour comes to the centre
    Engine::Ref<Engine::Button> buttonPrevious;  // the right neighbour comes to the centre
    Engine::Ref<Engine::UiElement> MaskListParent;
    std::vector<Engine::Ref<Engine::UiElement>> listMask;  // its children, filled at creation
    Engine::Vec2 scaleNextAndPrevious{0.5f, 0.5f};
    float posPreviousNext = 176;  // distance between adjacent slots
    int position = 0;             // the centre item, taken modulo the list; never stored

    // The five slots, left to right.
    Engine::Ref<Engine::UiElement> previousPrevious;
    Engine::Ref<Engine::UiElement> previous;
    Engine::Ref<Engine::UiElement> current;
    Engine::Ref<Engine::UiElement> next;
    Engine::Ref<Engine::UiElement> nextNext;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnEnabled() override;
    void OnDisabled() override;

    // The item at index, modulo the list size (-1 is the last); none when the list is empty.
    Engine::UiElement* GetPosition(int index) const;

    // Each fills its slot from `position` and activates that item; none deactivates anything.
    void SetPreviousPrevious();
    void SetPrevious();
    void SetCurrent();
    void SetNext();
    void SetNextNext();
    void SetIcons();

    void OnClickedNext();
    void OnClickedPrevious();
    void DesactiveButton();
    void ReactiveButton();

    void DoScale(Engine::UiElement* item, float fromS, float toS, float duration = kStepTime);
    void DoPosition(Engine::UiElement* item, float fromS, float toS, float duration = kStepTime);

    static constexpr float kStepTime = 0.3f;    // the slide and scale of a step
    static constexpr float kButtonsOff = 0.2f;  // the buttons rest this long after a step

private:
    void FillSlots();
    // One item's part in a step: its scale and its x, each snapped to where it starts.
    void Slide(Engine::UiElement* item, float fromScale, float toScale, float fromX, float toX);
    void SetButtons(bool on);
};

}  // namespace Corvala::Skerrit
