// Raises a game event as its owner would, for scenes that leave the owner out: the wall and
// camera scenes have no run controller, and the player's own raisers (the hop, the landing
// check) would start tweens and game overs the test is not about.
#pragma once
#include "engine/core/Event.h"

template <class Owner>
struct Corvala::Engine::EventStandIn {
    template <class... Args, class... Given>
    static void Raise(const Event<Owner, Args...>& event, Given... given) {
        event.Raise(Args(given)...);
    }
};

namespace Corvala::Skerrit::Testing {

template <class Owner, class... Args, class... Given>
void RaiseAsOwner(const Engine::Event<Owner, Args...>& event, Given... given) {
    Engine::EventStandIn<Owner>::Raise(event, given...);
}

}  // namespace Corvala::Skerrit::Testing
