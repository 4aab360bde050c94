// The order of the game's every-frame steps: the touches are read, then the spike wall
// moves, then the camera eases its zoom towards the wall where it now stands; everything
// else (diamond pickups, the shadow) comes after.
#pragma once

namespace Corvala::Skerrit::FrameOrder {

inline constexpr int kInput = -30;
inline constexpr int kWall = -20;
inline constexpr int kCamera = -10;
// Backdrop strips follow the camera where the zoom and the glide have left it.
inline constexpr int kBackdrop = 0;

}  // namespace Corvala::Skerrit::FrameOrder
