// Turns a scene into a render list, one function per step of what is drawn: the main
// camera's clear colour, the world's sprites in drawOrder (ties in hierarchy order), then
// every canvas's images and texts in draw order.
// Keeps its lists between frames, so steady frames do not allocate (a text longer than the
// short-string buffer goes into a string taken back from the last list).
// The list is fitted to the target: what lies outside it is left out, quads reaching far
// beyond it are cut back (ClipQuad), and one-colour pictures and plain UI images that sit
// square are filled as rectangles.
// It sits with the UI because it lays the canvases out; the world part needs only render.
#pragma once
#include <string>
#include <vector>

#include "engine/render/RenderList.h"
#include "engine/ui/Canvas.h"

namespace Corvala::Engine {

class Camera;
class Scene;
class SpriteDrawer;
class Text;
class UiImage;

class SceneRenderer {
public:
    // Fills `out` for a target of width x height pixels (also the screen size the camera
    // and canvases lay out for). With no main camera the world is skipped and the clear
    // colour is black.
    void Build(const Scene& scene, int width, int height, RenderList& out);

private:
    struct NodePlace;

    void KeepTextRoom(RenderList& out);
    static Color ClearColor(const Camera* cam);
    void AddWorldSprites(const Scene& scene, const Camera& cam, const Rect2& target, RenderList& out);
    // Per laid-out object, its UiImage then its Text.
    void AddCanvases(const Scene& scene, int width, int height, const Rect2& target, RenderList& out);
    static void AddImage(const UiImage& img, const NodePlace& place, const Rect2& target, RenderList& out);
    void AddText(const Text& txt, const NodePlace& place, float scale, RenderList& out);

    struct SpriteEntry {
        const SpriteDrawer* renderer;
        int order;
        Vec2 corners[4];  // on the target: top-left, top-right, bottom-right, bottom-left
    };

    std::vector<SpriteEntry> sprites_;
    std::vector<Canvas*> canvases_;
    std::vector<UiNode> nodes_;
    std::vector<std::string> textRoom_;  // long texts' strings from the last list, for this one
};

}  // namespace Corvala::Engine
