// The home-screen icon of the browser build: the game's block, in the colour it has in play,
// on the opening sky, drawn by the game's own art and scene.
#pragma once
#include "engine/render/Image.h"

namespace Corvala::Skerrit::App {

// size × size, opaque; the block covers the middle 60% so a round mask keeps it whole.
Engine::Image MakeWebIcon(int size);

}  // namespace Corvala::Skerrit::App
