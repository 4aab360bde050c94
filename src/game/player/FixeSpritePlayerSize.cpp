#include "game/player/FixeSpritePlayerSize.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Corvala::Skerrit {

void FixeSpritePlayerSize::FixSize() {
    if (!sprite || !shadow) return;
    // The picture's own size, as the renderer's unscaled bounds.
    Engine::Vec2 s = sprite->sprite ? sprite->sprite->worldSize() : Engine::Vec2{};
    char line[96];
    std::snprintf(line, sizeof line, "size = (%.1f, %.1f, %.1f)", double(s.x), double(s.y), 0.0);
    Engine::Log::Info(line);
    if (s.x == 0) return;  // an empty picture has no width to fit
    Engine::Vec3 scale{1 / s.x, 1 / s.x, 0};
    sprite->transform()->SetLocalScale(scale);
    shadow->transform()->SetLocalScale(scale);
}

}  // namespace Corvala::Skerrit
