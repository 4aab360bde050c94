/*
 * Keeps the last rotation while the reference to follow is empty.
 */
#include "game/player/RotateShadow.h"

namespace Corvala::Skerrit {

void RotateShadow::OnFrame() {
    if (auto* p = playerTransform.get()) transform()->SetRotation(p->rotation());
}

}  // namespace Corvala::Skerrit
