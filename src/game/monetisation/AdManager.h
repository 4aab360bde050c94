// The game's front to the advertising service. Until the service is wired in there is no
// live instance, so callers skip their ad requests.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class AdManager : public Corvala::Engine::Component {
public:
    static inline Corvala::Engine::Ref<AdManager> _AdInstance;
    void showInterstitial() {}
};
