// The colours the scene is painted in, shared by its parts so a screen, a card and the shop
// agree with the block, the steps and the wall they sit over.
#pragma once
#include "engine/core/Math.h"

namespace Corvala::Skerrit::SceneColours {

inline constexpr Engine::Color kInk = Engine::Color::Hex(0x1E1F26);  // text on light faces
inline constexpr Engine::Color kWhite = Engine::Color::White();
inline constexpr Engine::Color kSoftWhite = Engine::Color(1, 1, 1, 0.8f);
inline constexpr Engine::Color kCoral = Engine::Color::Hex(0xEE6C4D);  // the block
inline constexpr Engine::Color kOcean = Engine::Color::Hex(0x168FC4);
inline constexpr Engine::Color kGreen = Engine::Color::Hex(0x4CAF6A);
inline constexpr Engine::Color kGold = Engine::Color::Hex(0xFFC83D);
inline constexpr Engine::Color kPale = Engine::Color::Hex(0xE0FBFC);      // the steps
inline constexpr Engine::Color kNight = Engine::Color::Hex(0x1B2230);     // the wall
inline constexpr Engine::Color kFreshSky = Engine::Color::Hex(0x213650);  // the sky of a fresh install

}  // namespace Corvala::Skerrit::SceneColours
