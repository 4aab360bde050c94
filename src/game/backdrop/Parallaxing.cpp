/*
 * Drifts a strip against the camera's horizontal motion and, when looping, reuses its parts from
 * left to right. Each frame moves the strip first, then tests the leftmost part, and stores the
 * camera position last for the next frame's difference. The looping relies on backgroundPart
 * staying sorted by x: the first frame sorts it, and each wrap rotates it.
 */
#include "game/backdrop/Parallaxing.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "game/backdrop/RendererExtensions.h"

namespace Corvala::Skerrit {

void Parallaxing::OnFirstFrame() {
    previousCamPos = cam()->transform()->position();
    if (!isLooping) return;
    backgroundPart.clear();
    for (int i = 0; i < transform()->childCount(); ++i) {
        Engine::Transform* child = transform()->ChildAt(i);
        // Only direct children with a sprite take part, as the wrap needs their bounds.
        if (child->Get<Engine::SpriteDrawer>()) backgroundPart.emplace_back(child->object());
    }
    std::stable_sort(backgroundPart.begin(), backgroundPart.end(), [](const auto& a, const auto& b) {
        return a->transform()->position().x < b->transform()->position().x;
    });
}

void Parallaxing::OnFrame() {
    Engine::Camera* c = cam();
    const Engine::Vec3 camPos = c->transform()->position();
    Engine::Transform* t = transform();

    // The catch-up is per frame time, so how far the strip drifts depends on the frame rate.
    const Engine::Vec3 p = t->position();
    // A camera step of 0.1 to the right puts the target 10 units to the left; with smoothing 1 and
    // a frame time of 0.02 the strip moves 0.2.
    const Engine::Vec3 target{p.x + (previousCamPos.x - camPos.x) * 100, p.y, p.z};
    t->SetPosition(Engine::Lerp(p, target, smoothing * Engine::Time::gameDelta()));

    // At most one part a frame goes round.
    if (isLooping && !backgroundPart.empty() && backgroundPart.front() && backgroundPart.back()) {
        Engine::SceneObject* first = backgroundPart.front().get();
        const auto* firstRend = first->Get<Engine::SpriteDrawer>();
        const Engine::Vec3 fp = first->transform()->position();
        // The x test is needed as well: a part can also be out of view on the right, where it is
        // still to come.
        if (firstRend && fp.x < camPos.x && !RendererExtensions::IsVisibleFrom(*firstRend, *c)) {
            Engine::SceneObject* last = backgroundPart.back().get();
            const auto* lastRend = last->Get<Engine::SpriteDrawer>();
            const float lastWidth = lastRend ? lastRend->bounds().size().x : 0;
            // A last part at x 30 and 10 wide puts this one at 40. Its y is set to the view's
            // lower edge, so it follows the camera's height only when it wraps.
            first->transform()->SetPosition(
                {last->transform()->position().x + lastWidth, camPos.y - c->halfHeight, fp.z});
            // A, B, C becomes B, C, A, which keeps the order by x without sorting again.
            std::rotate(backgroundPart.begin(), backgroundPart.begin() + 1, backgroundPart.end());
        }
    }

    previousCamPos = camPos;
}

}  // namespace Corvala::Skerrit
