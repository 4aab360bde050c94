#include "game/monetisation/AdLoadingNote.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Corvala::Skerrit {

// Deactivating the object ends the routine, so a note shown again starts from the top.
void AdLoadingNote::OnEnabled() { StartRoutine(Show()); }

Engine::Routine AdLoadingNote::Show() {
    Engine::PanelGroup* g = group.get();
    if (g) g->alpha = 1;
    co_await Engine::WaitRealSeconds{kShowSeconds - kFadeSeconds};
    const float fadeStart = Engine::Time::realTime();
    for (;;) {
        const float t = (Engine::Time::realTime() - fadeStart) / kFadeSeconds;
        if (t >= 1) break;
        if (g) g->alpha = 1 - t;
        co_await Engine::NextFrame{};
    }
    object()->SetOwnActive(false);
}

}  // namespace Corvala::Skerrit
