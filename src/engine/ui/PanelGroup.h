// A panel group: its opacity multiplies down to every element under it, and its two input
// flags shut input or pointer rays off for the whole subtree.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

class PanelGroup : public Component {
public:
    float alpha = 1;            // multiplied with the parents' groups
    bool interactable = true;   // false: elements under it still take rays but get no presses
    bool blocksPointer = true;  // false: rays go through everything under it
    // Below 1 the subtree stays opaque and is drawn mixed toward dimColor by 1 - alpha, rather
    // than letting what lies under it show through (a greyed button).
    bool opaque = false;
    Color dimColor{0, 0, 0, 1};
};

}  // namespace Corvala::Engine
