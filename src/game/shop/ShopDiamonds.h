// The diamond count on the shop's own panel: the HUD's count is under the shop's backdrop,
// and prices are read against it.
#pragma once
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class ShopDiamonds : public BehaviorHelper {
public:
    Engine::Ref<Engine::Text> label;  // shows "x " and the count

    void OnEnabled() override;
    Engine::HandlerTable Handlers() const override;
    void Show(int diamond);
};

}  // namespace Corvala::Skerrit
