// Pointer events of the UI. A component on the object hit by a pointer (or on its nearest
// ancestor that has a handler of that kind) receives them; see UiEventSystem.h.
#pragma once
#include "engine/Math.h"

namespace Corvala::Engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;            // screen pixels, origin top-left
    Vec2 pressPosition;       // where the pointer came down
    GameObject* target = nullptr;  // the object hit by the ray
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};

}  // namespace Corvala::Engine
