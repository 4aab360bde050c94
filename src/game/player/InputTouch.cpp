#include "game/player/InputTouch.h"

#include "engine/Input.h"

namespace Corvala::Skerrit {

using Engine::Input;

void InputTouch::Update() {
    if (Input::touchCount() == 0) return;
    Engine::Touch t = Input::GetTouch(0);
    if (t.phase != Engine::TouchPhase::Began) return;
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
