// The wipe: two panels in the background colour that meet in the middle to cover the screen
// (closing) and slide apart to show it (opening), reporting each start and end through the
// screen layer's transition events.
#pragma once
#include <functional>

#include "engine/ui/UiImage.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class AnimationTransition : public BehaviorHelper {
public:
    using Callback = std::function<void()>;

    // Scene settings.
    Engine::Ref<Engine::UiImage> leftImage;
    Engine::Ref<Engine::UiImage> rightImage;
    float ratio = 1;        // on the screen width, for the open position
    float timeAnim = 0.6f;  // seconds per slide
    float divide = 2;

    void OnEnabled() override;

    // Closes the wipe over the screen, then calls callback (if any).
    void DoAnimationIn(Callback callback);
    // Opens the wipe, then calls callback (if any).
    void DoAnimationOut(Callback callback);

private:
    float OpenX() const;  // the right panel's open x; the left one's is its negative
    void TakeBackgroundColor();
    void Place(float leftX, float rightX);

    // Each move's callback, kept here so the tween callbacks capture only `this`.
    Callback inDone_, outDone_;
};

}  // namespace Corvala::Skerrit
