// The game's one scene: every object, template, picture and sound it starts with.
#pragma once
#include <memory>

#include "engine/audio/Mixer.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"

namespace Corvala::Skerrit {

// Pictures and sounds, made in code once per process and shared by every load.
struct SceneAssets {
    using SpriteP = std::shared_ptr<const Engine::Sprite>;
    using ClipP = std::shared_ptr<const Engine::AudioClip>;
    SpriteP block, shadow, platform, diamond, spike, bestMarker, lastMarker, solid;
    ClipP music, jump, coin, gameOver;

    static const SceneAssets& Get();
};

// Where the scene starts; everything lines up with the player's first step.
namespace SceneLayout {
inline constexpr Engine::Vec2 kFirstPlatform{0, 0};
inline constexpr float kRestHeight = 0.5f;  // the block's centre above a platform's position
inline constexpr float kCameraHalfHeight = 15;
inline constexpr float kCameraZ = -10;
}  // namespace SceneLayout

void BuildGameScene(Engine::Scene& scene);

}  // namespace Corvala::Skerrit
