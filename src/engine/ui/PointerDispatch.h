// Pointer dispatch to the UI. Each frame, right after the input step, the touches of that
// frame become pointer events on the topmost UI object under them (the game's own pointers,
// from kGameOnlyPointer up, never do).
//
// Ray rules: canvases are tried from the top (last drawn) down, and in each canvas the
// objects from the last drawn back. An object takes the ray when it is active, has an
// enabled UiImage or Text with takesPointer set, contains the point, and no panel group
// above it has blocksPointer off (such a subtree lets rays through). A hit under a group
// that does not accept input swallows the ray but delivers no down, up or click.
//
// Events go to the components of the nearest object, from the hit up through its parents,
// that has a handler of the kind. A click is a down and an up whose click handlers are the
// same object. Enter is sent on down (and when a moving pointer reaches an object), exit
// when it leaves or lifts; both to every object on the hit's parent chain that changed.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"

namespace Corvala::Engine {

struct UiHit {
    SceneObject* object = nullptr;
    bool acceptsInput = false;
};

class PointerDispatch : public IStage {
public:
    // Installs pointer dispatch in a runtime (once) and returns it.
    static PointerDispatch& InstallIn(Runtime& runtime);

    void Run(Runtime& runtime) override { Dispatch(runtime); }
    void OnSceneUnloaded() override { pointers_.clear(); }
    void Dispatch(Runtime& runtime);

    // The same steps for one pointer, for hosts and tests that drive it directly.
    void PointerDown(const Scene& scene, int id, Vec2 px, int screenW, int screenH);
    void PointerMove(const Scene& scene, int id, Vec2 px, int screenW, int screenH);
    void PointerUp(const Scene& scene, int id, Vec2 px, int screenW, int screenH, bool canceled = false);

    UiHit CastRay(const Scene& scene, Vec2 px, int screenW, int screenH);
    // True while a pointer is over a UI object that takes rays.
    bool IsPointerOverUi(int id) const;

private:
    struct Pointer {
        int id = 0;
        Vec2 pressPosition;
        Ref<SceneObject> pressed;  // the object that got the down (or would take the click)
        Ref<SceneObject> hovered;
    };
    Pointer& Get(int id);
    void Hover(Pointer& p, SceneObject* now, const PointerInfo& e);

    static const Canvas* CanvasOn(const Scene& scene, const SceneObject* o);
    size_t LaidOut(const Canvas* canvas, SceneObject* o, int screenW, int screenH, size_t parent);
    size_t Slot(const SceneObject* key) const;

    std::vector<Pointer> pointers_;
    // Scratch kept between rays.
    std::vector<Canvas*> canvases_;
    std::vector<UiNode> laidOut_;
    static constexpr size_t kNoNode = ~size_t(0);
    std::vector<size_t> laidOutIndex_;         // laidOut_ by object, open addressing
    std::vector<const Canvas*> laidOutOwner_;  // the canvas each node of laidOut_ is under
    std::vector<SceneObject*> chain_;
};

}  // namespace Corvala::Engine
