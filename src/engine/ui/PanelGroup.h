// A panel group: its opacity multiplies down to every element under it, and its two input
// flags shut input or pointer rays off for the whole subtree.
#pragma once
#include "engine/core/Component.h"

namespace Corvala::Engine {

class PanelGroup : public Component {
public:
    float alpha = 1;            // multiplied with the parents' groups
    bool interactable = true;   // false: elements under it still take rays but get no presses
    bool blocksPointer = true; // false: rays go through everything under it
};

}  // namespace Corvala::Engine
