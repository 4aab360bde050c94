// The screen layer: the HUD texts, the game-over screen and what its buttons do (continue,
// restart, the mask shop), the restart counter, the reward entries, and the four
// screen-transition events with their raisers.
#pragma once
#include <string>

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class AnimationTransition;
class AnimationTransitionManager;

class CanvasManager : public BehaviorHelper {
public:
    using AnimationTransitionInStart = Engine::Event<CanvasManager>;
    using AnimationTransitionInEnd = Engine::Event<CanvasManager>;
    using AnimationTransitionOutStart = Engine::Event<CanvasManager>;
    using AnimationTransitionOutEnd = Engine::Event<CanvasManager>;
    static inline AnimationTransitionInStart OnAnimationTransitionInStart{"OnAnimationTransitionInStart",
                                                                          Engine::kClassWide};
    static inline AnimationTransitionInEnd OnAnimationTransitionInEnd{"OnAnimationTransitionInEnd", Engine::kClassWide};
    static inline AnimationTransitionOutStart OnAnimationTransitionOutStart{"OnAnimationTransitionOutStart",
                                                                            Engine::kClassWide};
    static inline AnimationTransitionOutEnd OnAnimationTransitionOutEnd{"OnAnimationTransitionOutEnd",
                                                                        Engine::kClassWide};

    // The most recently created one; the ad rewards reach SetLife and SetDim through it.
    static inline Engine::Ref<CanvasManager> instance;

    // Scene settings.
    int numberOfPlayToShowInterstitial = 5;
    std::string BriskletsURL = "https://brisklet.example/plugin";  // only ever logged
    Engine::Ref<Engine::Text> scoreText;
    Engine::Ref<Engine::Text> bestScoreText;
    Engine::Ref<Engine::Text> lastScoreText;
    Engine::Ref<Engine::PanelGroup> canvasGroupInstruction;
    Engine::Ref<Engine::PanelGroup> canvasGroupScore;
    Engine::Ref<Engine::PanelGroup> canvasGroupGameOver;
    Engine::Ref<Engine::PanelGroup> canvasGroupMaskShop;
    Engine::Ref<Engine::Text> lifeText;
    Engine::Ref<Engine::Text> diamondText;
    Engine::Ref<Engine::Button> buttonContinueWithLife;
    Engine::Ref<Engine::Button> buttonContinueWithDiamond;
    Engine::Ref<Engine::Button> buttonGetFreeLife;
    Engine::Ref<Engine::Button> buttonGetFreeDiamonds;
    Engine::Ref<Engine::Button> buttonRestart;
    Engine::Ref<Engine::Button> buttonCloseMask;
    Engine::Ref<AnimationTransitionManager> m_animationTransitionManager;
    Engine::Ref<AnimationTransition> m_animationTransition;
    float timeAlphaAnim = 1;

    float alphaInstruction() const;
    void SetAlphaInstruction(float alpha);

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;
    void OnFirstFrame() override;  // the HUD's start-up

    // HUD handlers.
    void SetPointText(int point);
    void SetDiamondText(int diamond);
    void OnGameStart();
    void OnGameOverEnded();
    void SetBestScoreText(int p);

    // The game-over buttons.
    void ButtonLogic();
    void ActivateButton(Engine::Button* b, bool activate);
    void AddButtonListener();
    void RemoveListener();
    void SetCanvasGroupGameOverAlpha(float fromA, float toA);

    // A press handed on by a button's press animation.
    void OnClickedButton(Engine::SceneObject* b);
    void OnClickedContinueWithLife();
    void OnClickedContinueWithDiamond();
    void OnClickedRestart();
    void OnClickedButtonMask();
    void CloseButtonMask();

    void ShowAds();
    // Rewards of the rewarded video.
    void SetLife();
    void SetDim();

    void _AnimationTransitionInStart();
    void _AnimationTransitionInEnd();
    void _AnimationTransitionOutStart();
    void _AnimationTransitionOutEnd();

private:
    void ShowLife();
    void LockGameOverScreen();
    void OnRestartWipeClosed();
};

}  // namespace Corvala::Skerrit
