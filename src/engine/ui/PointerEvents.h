// Pointer events of the UI. A component on the object hit by a pointer (or on its nearest
// ancestor that has a handler of that kind) receives them; see PointerDispatch.h.
#pragma once
#include "engine/core/Math.h"

namespace Corvala::Engine {

class SceneObject;

struct PointerInfo {
    int pointerId = 0;
    Vec2 position;                  // screen pixels, origin top-left
    Vec2 pressPosition;             // where the pointer came down
    SceneObject* target = nullptr;  // the object hit by the ray
};

class IClickReceiver {
public:
    virtual ~IClickReceiver() = default;
    virtual void OnClick(const PointerInfo& e) = 0;
};
class IPressReceiver {
public:
    virtual ~IPressReceiver() = default;
    virtual void OnPress(const PointerInfo& e) = 0;
};
class IReleaseReceiver {
public:
    virtual ~IReleaseReceiver() = default;
    virtual void OnRelease(const PointerInfo& e) = 0;
};
class IPointerArriveReceiver {
public:
    virtual ~IPointerArriveReceiver() = default;
    virtual void OnPointerArrive(const PointerInfo& e) = 0;
};
class IPointerLeaveReceiver {
public:
    virtual ~IPointerLeaveReceiver() = default;
    virtual void OnPointerLeave(const PointerInfo& e) = 0;
};

}  // namespace Corvala::Engine
