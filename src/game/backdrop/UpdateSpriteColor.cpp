#include "game/backdrop/UpdateSpriteColor.h"

#include <cstdint>

namespace Corvala::Skerrit {

namespace {
// Written so that NaN (a damaged stored colour) lands on 0 rather than in an undefined cast.
float To8BitsAndBack(float v) {
    const float clamped = v > 0 ? (v < 1 ? v : 1) : 0;
    return float(std::uint8_t(clamped * 255)) / 255;
}
}  // namespace

Engine::Color UpdateSpriteColor::Quantised(Engine::Color c) {
    return {To8BitsAndBack(c.r), To8BitsAndBack(c.g), To8BitsAndBack(c.b), To8BitsAndBack(c.a)};
}

// Started once; it ends with the object's deactivation and is not started again.
void UpdateSpriteColor::OnFirstFrame() { StartRoutine(FollowClearColor()); }

Engine::Routine UpdateSpriteColor::FollowClearColor() {
    for (;;) {
        if (Engine::SpriteDrawer* r = image.get()) r->color = Quantised(cam()->clearColor);
        co_await Engine::NextFrame{};
    }
}

}  // namespace Corvala::Skerrit
