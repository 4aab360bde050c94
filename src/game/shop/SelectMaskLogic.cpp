/*
 * Turns one integer, position, into five slot references and moves the items between them.
 * Creation gathers the items and leaves them hidden; the first frame fills the slots and lays them
 * out. A click then locks both buttons, starts the slides from the slots as they stand, moves
 * position by one and refills the slots, so the references already name the new layout while the
 * tweens still run. A delayed call by name unlocks the buttons.
 */
#include "game/shop/SelectMaskLogic.h"

#include "engine/core/SceneObject.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::UiElement;
using Engine::Vec2;

// The string is the name both click handlers pass to CallLater, so it must change in all three
// places together.
SelectMaskLogic::SelectMaskLogic() { DefineCallable("ReactiveButton", &SelectMaskLogic::ReactiveButton); }

namespace {

void Show(UiElement* item) {
    if (item) item->object()->SetOwnActive(true);
}

void SetScale(UiElement* item, Vec2 s) {
    if (item) item->transform()->SetLocalScale({s.x, s.y, 1});
}

void SetX(UiElement* item, float x, float y) {
    if (item) item->SetAnchorOffset({x, y});
}

}  // namespace

void SelectMaskLogic::OnCreate() {
    if (UiElement* parent = MaskListParent.get()) {
        for (const auto& child : parent->object()->children())
            if (auto* e = child->Get<UiElement>()) listMask.emplace_back(e);
    }
    SetIcons();
    // Hidden and at zero size until the first frame places them.
    for (auto& ref : listMask) {
        if (UiElement* item = ref.get()) {
            item->object()->SetOwnActive(false);
            SetScale(item, {0, 0});
        }
    }
}

void SelectMaskLogic::OnFirstFrame() {
    // Needed a second time: creation switched the items off after its own fill, and this shows the
    // slot items again.
    FillSlots();
    UiElement* centre = current.get();
    if (!centre) return;
    const float p = posPreviousNext;
    const float y = centre->anchorOffset().y;
    // In slot order: with fewer than five items an item holds two slots and the later one
    // decides where it stands.
    SetX(previousPrevious.get(), -2 * p, y);
    SetScale(previousPrevious.get(), {0, 0});
    SetX(previous.get(), -p, y);
    SetScale(previous.get(), scaleNextAndPrevious);
    SetX(centre, 0, y);
    SetScale(centre, {1, 1});
    SetX(next.get(), p, y);
    SetScale(next.get(), scaleNextAndPrevious);
    SetX(nextNext.get(), 2 * p, y);
    SetScale(nextNext.get(), {0, 0});
}

void SelectMaskLogic::OnEnabled() {
    if (listMask.empty()) {
        // Nothing to step through.
        SetButtons(false);
        return;
    }
    if (Engine::Button* b = buttonNext.get()) b->clicked.Add([this] { OnClickedNext(); });
    if (Engine::Button* b = buttonPrevious.get()) b->clicked.Add([this] { OnClickedPrevious(); });
}

void SelectMaskLogic::OnDisabled() {
    // Handlers are added on every enable, so without this a click after a re-enable would step
    // more than once.
    if (Engine::Button* b = buttonNext.get()) b->clicked.Clear();
    if (Engine::Button* b = buttonPrevious.get()) b->clicked.Clear();
}

UiElement* SelectMaskLogic::GetPosition(int index) const {
    const int n = int(listMask.size());
    if (n == 0) return nullptr;
    // The sign of % follows the index, so n is added before the second %: with n = 5, index -1
    // gives -1, then 4, then 4, and index 6 gives 1, 6, 1.
    const int i = ((index % n) + n) % n;
    return listMask[size_t(i)].get();
}

void SelectMaskLogic::SetPreviousPrevious() {
    previousPrevious = GetPosition(position - 2);
    Show(previousPrevious.get());
}
void SelectMaskLogic::SetPrevious() {
    previous = GetPosition(position - 1);
    Show(previous.get());
}
void SelectMaskLogic::SetCurrent() {
    current = GetPosition(position);
    Show(current.get());
}
void SelectMaskLogic::SetNext() {
    next = GetPosition(position + 1);
    Show(next.get());
}
void SelectMaskLogic::SetNextNext() {
    nextNext = GetPosition(position + 2);
    Show(nextNext.get());
}

void SelectMaskLogic::FillSlots() {
    SetPreviousPrevious();
    SetPrevious();
    SetCurrent();
    SetNext();
    SetNextNext();
}

void SelectMaskLogic::SetIcons() {
    for (auto& ref : listMask)
        if (UiElement* item = ref.get()) item->object()->SetOwnActive(false);
    FillSlots();
    const UiElement* slots[] = {previousPrevious.get(), previous.get(), current.get(), next.get(), nextNext.get()};
    for (auto& ref : listMask) {
        UiElement* item = ref.get();
        if (!item) continue;
        bool inSlot = false;
        for (const UiElement* s : slots) inSlot = inSlot || s == item;
        if (!inSlot) item->object()->SetOwnActive(false);
    }
}

void SelectMaskLogic::OnClickedNext() {
    DesactiveButton();
    CallLater("ReactiveButton", kButtonsOff);
    const float p = posPreviousNext, s = scaleNextAndPrevious.x;
    // The slides must start before FillSlots reassigns the slots. With six items at position 0 the
    // slots hold 4, 5, 0, 1, 2: item 4 grows while moving from -352 to -176, 5 takes the centre, 0
    // goes to 176 and 1 shrinks away at 352. At position -1 the slots then hold 3, 4, 5, 0, 1.
    Slide(previousPrevious.get(), 0, s, -2 * p, -p);
    Slide(previous.get(), s, 1, -p, 0);
    Slide(current.get(), 1, s, 0, p);
    Slide(next.get(), s, 0, p, 2 * p);
    --position;
    FillSlots();
}

void SelectMaskLogic::OnClickedPrevious() {
    DesactiveButton();
    CallLater("ReactiveButton", kButtonsOff);
    const float p = posPreviousNext, s = scaleNextAndPrevious.x;
    Slide(previous.get(), s, 0, -p, -2 * p);
    Slide(current.get(), 1, s, 0, -p);
    Slide(next.get(), s, 1, p, 0);
    Slide(nextNext.get(), 0, s, 2 * p, p);
    ++position;
    // With five or more items, the one entering the far right slot is activated here but not
    // placed; its zero scale keeps it unseen until a later step slides it.
    FillSlots();
}

void SelectMaskLogic::Slide(UiElement* item, float fromScale, float toScale, float fromX, float toX) {
    DoScale(item, fromScale, toScale);
    DoPosition(item, fromX, toX);
}

void SelectMaskLogic::SetButtons(bool on) {
    if (Engine::Button* b = buttonNext.get()) b->SetEnabled(on);
    if (Engine::Button* b = buttonPrevious.get()) b->SetEnabled(on);
}

void SelectMaskLogic::DesactiveButton() { SetButtons(false); }
void SelectMaskLogic::ReactiveButton() { SetButtons(true); }

void SelectMaskLogic::DoScale(UiElement* item, float fromS, float toS, float duration) {
    if (!item) return;
    Engine::Transform* t = item->transform();
    SetScale(item, {fromS, fromS});
    Tweening::ScaleTo(t, {toS, toS, 1}, duration);
}

void SelectMaskLogic::DoPosition(UiElement* item, float fromS, float toS, float duration) {
    if (!item) return;
    // SetX writes both axes, so the current y is passed back to stay unchanged.
    SetX(item, fromS, item->anchorOffset().y);
    Tweening::MoveLocalXTo(item->transform(), toS, duration);
}

}  // namespace Corvala::Skerrit
