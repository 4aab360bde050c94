// Pointer dispatch to the UI. Each frame, right after the input step, the touches of that
// frame become pointer events on the topmost UI object under them.
//
// Ray rules: canvases are tried from the top (last drawn) down, and in each canvas the
// objects from the last drawn back. An object takes the ray when it is active, has an
// enabled UiImage or Text with raycastTarget set, contains the point, and no panel group
// above it has blocksRaycasts off (such a subtree lets rays through). A hit under a group
// that does not accept input swallows the ray but delivers no down, up or click.
//
// Events go to the components of the nearest object, from the hit up through its parents,
// that has a handler of the kind. A click is a down and an up whose click handlers are the
// same object. Enter is sent on down (and when a moving pointer reaches an object), exit
// when it leaves or lifts; both to every object on the hit's parent chain that changed.
#pragma once
#include <vector>

#include "engine/Canvas.h"
#include "engine/Object.h"
#include "engine/PointerEvents.h"
#include "engine/Runtime.h"

namespace Corvala::Engine {

struct UiHit {
    GameObject* object = nullptr;
    bool acceptsInput = false;
};

class UiEventSystem : public IInputSystem {
public:
    void ProcessInput(Runtime& runtime) override;
    void Reset() override { pointers_.clear(); }

    // The same steps for one pointer, for hosts and tests that drive it directly.
    void PointerDown(const Scene& scene, int id, Vec2 px, int screenW, int screenH);
    void PointerMove(const Scene& scene, int id, Vec2 px, int screenW, int screenH);
    void PointerUp(const Scene& scene, int id, Vec2 px, int screenW, int screenH, bool canceled = false);

    UiHit Raycast(const Scene& scene, Vec2 px, int screenW, int screenH);
    // True while a pointer is over a UI object that takes rays.
    bool IsPointerOverUi(int id) const;

private:
    struct Pointer {
        int id = 0;
        Vec2 pressPosition;
        Ref<GameObject> pressed;  // the object that got the down (or would take the click)
        Ref<GameObject> hovered;
    };
    Pointer& Get(int id);
    void Hover(Pointer& p, GameObject* now, const PointerEventData& e);

    std::vector<Pointer> pointers_;
    std::vector<Canvas*> canvases_;
    std::vector<UiNode> nodes_;
};

}  // namespace Corvala::Engine
