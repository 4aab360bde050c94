// The game's icon: the coral block with its eyes on a step of the staircase, on the sky of a
// fresh install. Drawn by the game's own pictures at the size asked for, each shape evaluated
// at that size, never an image resized; below 32 pixels it keeps only what still reads.
#pragma once
#include "engine/render/Image.h"

namespace Corvala::Skerrit {

enum class IconShape {
    Tile,      // a rounded tile, clear around it: menus, launchers, the window, the page
    Square,    // opaque to the corners, for systems that round the icon themselves
    Maskable,  // opaque to the corners, everything inside the middle circle of 80% that any
               // launcher mask (circle, squircle, teardrop) keeps
};

Engine::Image MakeGameIcon(int size, IconShape shape = IconShape::Tile);

}  // namespace Corvala::Skerrit
