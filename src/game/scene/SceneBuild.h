// Small builders the scene's parts share: a laid-out UI element, one stretched over its parent,
// a sprite drawer, and the list of pictures to draw ahead.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "game/scene/Art.h"

namespace Corvala::Skerrit::SceneBuild {

inline Engine::SceneObject* Element(Engine::Scene& s, const char* name, Engine::SceneObject* parent,
                                    Engine::Vec2 anchor, Engine::Vec2 at, Engine::Vec2 size) {
    Engine::SceneObject* o = s.CreateObject(name, parent);
    o->Add<Engine::UiElement>()->Place(anchor, at, size);
    return o;
}

inline Engine::SceneObject* Stretched(Engine::Scene& s, const char* name, Engine::SceneObject* parent) {
    Engine::SceneObject* o = s.CreateObject(name, parent);
    o->Add<Engine::UiElement>()->Stretch();
    return o;
}

// A canvas of the game's screens: the whole 1080 x 1920 design shows on every shape, a
// taller screen giving more height and a wider one more width, so what is pinned to an edge
// moves out and what is centred stays whole.
inline Engine::Canvas* ScreenCanvas(Engine::SceneObject* o, int drawOrder = 0) {
    auto* c = o->Add<Engine::Canvas>();
    c->fitReference = true;
    c->drawOrder = drawOrder;
    return c;
}

// A part's pictures, for a host that draws them ahead, one a short task, rather than when a
// frame first shows them: those the opening shows, then the ones it does not.
struct ArtAhead {
    std::vector<std::shared_ptr<const Engine::Sprite>> opening, later;
};

// A picture of the screens, drawn only when first shown (or drawn ahead), at 100 px a unit.
inline std::shared_ptr<const Engine::Sprite> Later(const char* name, int w, int h,
                                                   std::function<Engine::Image()> draw) {
    return Engine::Sprite::MakeLater(name, w, h, std::move(draw), 100);
}

// A button face at the size it is shown, so its ends stay round.
inline std::shared_ptr<const Engine::Sprite> ButtonFaceLater(const char* name, Engine::Vec2 size) {
    const int w = int(size.x), h = int(size.y);
    return Later(name, w, h, [w, h] { return MakeButtonFace(w, h); });
}

inline Engine::SpriteDrawer* AddDrawer(Engine::SceneObject* o, const std::shared_ptr<const Engine::Sprite>& sprite,
                                       Engine::Color color, int order) {
    auto* r = o->Add<Engine::SpriteDrawer>();
    r->sprite = sprite;
    r->color = color;
    r->drawOrder = order;
    return r;
}

}  // namespace Corvala::Skerrit::SceneBuild
