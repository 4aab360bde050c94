// A screen-space canvas: lays its UI out in canvas units over the whole screen, drawn after
// the world, canvases in ascending drawOrder (ties in hierarchy order).
//
// Scale to the window: s = (W / refW)^(1 - m) * (H / refH)^m, m = matchHeight. m = 0
// keeps the reference width across the window, m = 1 the reference height, in between a
// geometric blend. With `fitReference` instead s = min(W / refW, H / refH): the whole
// reference rectangle fits, and the canvas grows along the other side. The canvas then
// spans W / s by H / s units.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiElement.h"

namespace Corvala::Engine {

class Scene;
class UiElement;

// One active object under a canvas, as laid out for one frame.
struct UiNode {
    SceneObject* object = nullptr;
    UiElement* element = nullptr;  // null for a plain object (laid out stretched)
    Affine2 toCanvas;              // own frame -> canvas units
    Rect2 rect;                    // in the own frame
    float alpha = 1;               // product of the panel groups' opacities (opaque ones aside)
    float dim = 0;                 // how far the opaque groups mix it toward dimColor
    Color dimColor;
    bool interactable = true;   // every group above accepts input
    bool blocksPointer = true;  // every group above lets rays stop here
};

class Canvas : public Component {
public:
    Vec2 referenceSize{1080, 1920};
    float matchHeight = 0.5f;
    bool fitReference = false;
    // One unit is one screen pixel, whatever the window (the scale is 1): for layers that
    // are moved by distances in pixels.
    bool screenPixels = false;
    int drawOrder = 0;

    float ScaleFactor(int screenW, int screenH) const;
    Vec2 Size(int screenW, int screenH) const;  // in canvas units

    // Canvas units (y up) <-> screen pixels (y down).
    Vec2 ToScreen(Vec2 p, int screenW, int screenH) const;
    Vec2 FromScreen(Vec2 px, int screenW, int screenH) const;

    // Every active object under the canvas, depth first, parents before children: the draw
    // order (later is on top). Fills `out` (cleared first; its storage is reused).
    void Layout(int screenW, int screenH, std::vector<UiNode>& out) const;
    // Layout's two steps, for walks that need only a few objects: the canvas itself as the
    // root, and one object under its parent's node.
    UiNode RootNode(int screenW, int screenH) const;
    static UiNode ChildNode(const UiNode& parent, SceneObject* child);

    // The enabled canvases on active objects in draw order. Fills `out`, reusing its storage.
    static void Collect(const Scene& scene, std::vector<Canvas*>& out);

    // A canvas is listed with its scene from its creation step to its destruction
    // (Scene::Registered<Canvas>), so finding canvases never walks the hierarchy.
    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace Corvala::Engine
