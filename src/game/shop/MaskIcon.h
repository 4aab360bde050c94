// One mask in the shop: its price, its lock, and the one button that buys it (when the
// diamonds cover the price) or selects it. Unlocks and the choice live in the settings store.
// The chosen mask wears a mark, and a price the diamonds do not cover is dimmed.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/core/BehaviorHelper.h"
#include "tween/Tween.h"

namespace Corvala::Skerrit {

class MaskIcon : public BehaviorHelper {
public:
    // Scene settings.
    std::vector<Engine::Ref<Engine::Text>> texts;      // dimmed while locked
    std::vector<Engine::Ref<Engine::UiImage>> images;  // dimmed while locked
    Engine::Ref<Engine::Button> button;                // found at creation
    Engine::Ref<Engine::Text> buttonText;              // found at creation
    Engine::Ref<Engine::SceneObject> lockImage;        // shown exactly while locked
    std::string id;                                    // the unlock key: the object's name, taken on first use
    int price = 0;                                     // diamonds; 0 is free, always unlocked
    Engine::Ref<Engine::UiImage> spriteMask;           // the picture the player's mask list takes
    Engine::Ref<Engine::SceneObject> chosenMark;       // shown exactly while this mask is the choice

    static constexpr float kLockedAlpha = 0.5f;
    static constexpr char kMaskChild[] = "Mask";  // the child whose picture is worn

    // Reading it unlocks a free mask in the store (written and flushed on every read).
    bool IsUnlock();
    void SetIsUnlock(bool unlocked);
    float alpha();
    std::string text();

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

    void Logic();             // refreshes the look
    void OnClicked();         // buys when it can, then selects
    void ChangePlayerMask();  // records this mask as the choice
    // The mark of the choice and the dimmed price; reads the store, writes nothing.
    void ShowMarks();
    bool IsChosen();    // the stored choice is this icon's place in the mask list
    bool Affordable();  // unlocked, or the diamonds cover the price

private:
    const std::string& Id();
    std::vector<MaskIcon*> AllIcons();  // in the mask list's order
    void Shake();
    void EndShake();
    Engine::Vec3 UnshakenPosition() const;

    // The shake moves the icon by an offset on top of wherever the carousel puts it, so a
    // step during the shake (or a shake during a step) still ends in the right slot.
    Tweening::TweenHandle shake_;
    Engine::Vec3 shakeOffset_{};  // the offset now applied
    Engine::Vec3 shakeSetAt_{};   // the position the shake last set
};

}  // namespace Corvala::Skerrit
