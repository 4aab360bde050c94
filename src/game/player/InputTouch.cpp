/*
 * Looks at the first touch each frame and, on the frame it begins, raises the general event and
 * then the one for its half of the screen.
 */
#include "game/player/InputTouch.h"

#include "engine/core/Input.h"

namespace Corvala::Skerrit {

using Engine::Input;

void InputTouch::OnFrame() {
    if (Input::TouchCount() == 0) return;
    Engine::Touch t = Input::TouchAt(0);
    if (t.phase != Engine::TouchPhase::Began) return;
    // On a screen 1080 wide, x = 540 already counts as right.
    if (t.position.x < float(Engine::Screen::width()) * 0.5f)
        _OnTouchLeft();
    else
        _OnTouchRight();
}

void InputTouch::_OnTouchLeft() {
    if (OnTouchScreen.HasSubscribers()) OnTouchScreen.Raise();
    if (OnTouchLeft.HasSubscribers()) OnTouchLeft.Raise();
}

void InputTouch::_OnTouchRight() {
    if (OnTouchScreen.HasSubscribers()) OnTouchScreen.Raise();
    if (OnTouchRight.HasSubscribers()) OnTouchRight.Raise();
}

}  // namespace Corvala::Skerrit
