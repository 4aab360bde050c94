// The run controller: counters, the platform staircase, the start and end of a run.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "game/core/BehaviorHelper.h"
#include "game/core/Item.h"
#include "game/core/Score.h"

namespace Corvala::Skerrit {

class PlatformLogic;
class ParallaxSprite;

class GameManager : public BehaviorHelper {
public:
    using _GameStart = Engine::Event<GameManager>;
    using _GameOverStart = Engine::Event<GameManager>;
    using _GameOverEnd = Engine::Event<GameManager>;
    using _SetPoint = Engine::Event<GameManager, int>;
    using _SetDiamond = Engine::Event<GameManager, int>;
    using _SetLife = Engine::Event<GameManager, int>;
    static inline _GameStart OnGameStart{"OnGameStart", Engine::kClassWide};
    static inline _GameOverStart OnGameOverStarted{"OnGameOverStarted", Engine::kClassWide};
    static inline _GameOverEnd OnGameOverEnded{"OnGameOverEnded", Engine::kClassWide};
    static inline _SetPoint OnSetPoint{"OnSetPoint", Engine::kClassWide};
    static inline _SetDiamond OnSetDiamond{"OnSetDiamond", Engine::kClassWide};
    static inline _SetLife OnSetLife{"OnSetLife", Engine::kClassWide};

    // Scene settings first.
    Engine::Ref<Engine::SceneObject> obstacleRectangleTemplate;
    std::vector<Engine::Ref<PlatformLogic>> obstacleRectangleList;
    Engine::Ref<Engine::SceneObject> paralaxSpriteTemplate;
    std::vector<Engine::Ref<ParallaxSprite>> paralaxSpriteList;
    std::shared_ptr<Score> SCORE;
    std::shared_ptr<Item> LIFE;
    std::shared_ptr<Item> DIAMOND;
    float smallSpace = 3;
    Engine::Vec2 lastPos;
    int countSpawn = 0;
    int diamondSpawnCount = 0;
    bool lastIsBig = false;
    int positionDisplayedBest = -1;
    int positionDisplayedLast = -1;

    // Engine steps.
    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;
    void OnFirstFrame() override;  // the start routine
    void OnQuit() override;

    // Run flow.
    void OnTouchScreen();
    void OnStart();
    void GameOverStart();
    void GameOverEnd();
    void Pause();
    void Resume();
    // Saves the score of a run that has ended when its game over has not yet (the quit, a
    // page going away); unflushed, as every save of the score.
    void SaveEndedRun();

    // The free-reward buttons: 1 asks the rewarded video for diamonds, anything else for lives.
    void ShowRewardAd(int n);

    // Counters.
    int AddPoint(int p);
    int GetPoint() const;
    int GestBestScore() const;
    int GestLastScore() const;
    bool HaveLife() const;
    int GetLife() const;
    int AddLife(int n);
    int GetDiamond() const;
    int AddDiamond(int n);
    int diamond();               // read: repairs a negative stored count
    void SetDiamond(int value);  // write: stores, flushes, raises

    // Staircase.
    void CreateListRectangle(int i);
    PlatformLogic* CreateRectangle();
    PlatformLogic* GetRectangle();
    int GetCount() const;
    void DoSpawnStart();
    void DoSpawn();

    // Decor pool; stays empty in a scene without a decor template.
    ParallaxSprite* CreateParallax();
    void CreateListParallax(int i);
    ParallaxSprite* GetParallaxSprite();  // grows the pool when every sprite is in use
    void AddNewParallax();                // one decor sprite ahead of the player
    void DoSpawnParallax();               // up to ten decor sprites across the view

private:
    bool scoreOwed_ = false;  // the run has ended and its score is not saved yet
};

}  // namespace Corvala::Skerrit
