#include "game/backdrop/ResizeBackgroundSize.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"

namespace Corvala::Skerrit {

// Each axis on its own: the picture fills the view whatever the window's shape.
void ResizeBackgroundSize::OnFirstFrame() {
    const auto* renderer = object()->Get<Engine::SpriteDrawer>();
    if (!renderer) return;
    transform()->SetLocalScale({1, 1, 1});
    const Engine::Vec2 size = renderer->sprite ? renderer->sprite->worldSize() : Engine::Vec2{};
    const Engine::Camera* c = Engine::Camera::Main();
    if (!c || size.x <= 0 || size.y <= 0) return;  // nothing to stretch, or nothing to fill
    const float h = 2 * c->halfHeight;
    const float w = h / float(Engine::Screen::height()) * float(Engine::Screen::width());
    transform()->SetLocalScale({w / size.x, h / size.y, 1});
}

}  // namespace Corvala::Skerrit
