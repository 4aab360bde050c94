/*
 * Keeps a label equal to the diamond count, reading it on every enable and again, through the
 * handler table, whenever the game manager's event carries a new value.
 */
#include "game/shop/ShopDiamonds.h"

#include <string>

#include "game/core/GameManager.h"

namespace Corvala::Skerrit {

Engine::HandlerTable ShopDiamonds::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnSetDiamond, &ShopDiamonds::Show>(),
    };
    return table;
}

void ShopDiamonds::OnEnabled() {
    if (GameManager* gm = gameManager()) Show(gm->diamond());
}

void ShopDiamonds::Show(int diamond) {
    if (Engine::Text* t = label.get()) t->text = "x " + std::to_string(diamond);
}

}  // namespace Corvala::Skerrit
