// The rate prompt: counts game overs in the store and, past a threshold, fades in a popup
// asking the player to rate the game: yes opens the store page and never asks again, later
// counts again from zero, never never asks again.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/PanelGroup.h"

namespace Corvala::Skerrit {

class RateUsManager : public Engine::Component {
public:
    // Scene settings.
    int NumberOfLevelPlayedToShowRateUs = 30;  // the popup shows once the count would pass it
    std::string iOSURL;                        // the other phone store's page; never read
    std::string ANDROIDURL;                    // the page the yes answer opens; empty: never asks
    Engine::Ref<Engine::Button> btnYes;
    Engine::Ref<Engine::Button> btnLater;
    Engine::Ref<Engine::Button> btnNever;
    Engine::Ref<Engine::PanelGroup> popupPanelGroup;

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;

    void CheckIfPromptRateDialogue();  // at every game-over start
    void PromptPopup();
    void HidePopup();

    void OnClickedYes();
    void OnClickedLater();
    void OnClickedNever();

    void AddButtonListeners();
    void RemoveButtonListener();

private:
    struct Attached {
        Engine::Ref<Engine::Button> button;
        int id;
    };
    std::vector<Attached> attached_;  // ours, so that only ours come off again
};

}  // namespace Corvala::Skerrit
