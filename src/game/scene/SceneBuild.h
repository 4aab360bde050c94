// Small builders the scene's parts share: a laid-out UI element, one stretched over its parent,
// and a sprite drawer.
#pragma once
#include <initializer_list>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"

namespace Corvala::Skerrit::SceneBuild {

inline Engine::SceneObject* Element(Engine::Scene& s, const char* name, Engine::SceneObject* parent, Engine::Vec2 anchor,
                                    Engine::Vec2 at, Engine::Vec2 size) {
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

// Draws the pictures now rather than when a frame first shows them (a host that spreads its
// start over several short tasks).
inline void DrawNow(std::initializer_list<std::shared_ptr<const Engine::Sprite>> sprites) {
    for (const auto& s : sprites)
        if (s) s->pixels();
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
