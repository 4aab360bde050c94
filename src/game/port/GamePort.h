// What the game offers the hosts (window, headless runner, screenshot, browser): build its
// scene, hear that the app lost or regained focus, and report its state for traces and
// checks. Hosts include this header and no game component's.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "game/scene/GameIcon.h"

namespace Corvala::Skerrit {

struct GameSnapshot {
    struct Platform {
        Engine::Vec2 position;
        bool diamond = false;  // a diamond lies on it
        bool best = false;     // it carries the best-score marker
        bool last = false;     // it carries the last-score marker
    };
    struct Decor {
        Engine::Vec2 position;
        float scale = 0;
        int drawOrder = 0;
    };
    std::optional<Engine::Vec2> player;
    bool hopping = false;   // a hop is under way
    bool gameOver = false;  // the run has ended (a continue may follow)
    int points = 0;
    int best = 0;
    int last = 0;
    int lives = 0;
    int diamonds = 0;
    int activePlatforms = 0;
    int countSpawn = 0;
    int mask = 0;                     // the entry of the player's mask list worn now; 0 is none
    std::vector<Platform> platforms;  // the active ones, in pool order
    std::optional<float> wallX;
    std::optional<Engine::Vec2> camera;
    std::optional<float> cameraHalfHeight;
    struct AdState {
        bool banner = false;      // the banner is up
        bool fullScreen = false;  // an interstitial or a video is on screen
        int interstitials = 0;    // shown so far
        int videosShown = 0;
        int videosGranted = 0;      // watched until the reward was earned
        bool dimPending = false;    // the pending video is for diamonds
        bool heartPending = false;  // ... for lives
    } ads;
    std::optional<Engine::Color> background;  // the main camera's clear colour
    std::vector<Decor> decor;                 // the active decor sprites, in pool order
};

class PlayerManager;
class GameManager;
class ContinuousMove;

// A player's look at the game each frame, for bots: the game's few parts found once (again
// after a scene load) and read, rather than the whole scene walked for a snapshot.
class GameGlance {
public:
    explicit GameGlance(const Engine::Scene& scene) : scene_(scene) {}
    // A snapshot's player, hop, game over, counts and wall, as Snapshot gives them; no
    // platforms, decor, mask, ads or camera.
    GameSnapshot Read();
    // True when an active platform stands within `within` (on each axis) of `at`, as a
    // snapshot's platforms would show.
    bool PlatformAt(Engine::Vec2 at, float within);

private:
    void Find();

    const Engine::Scene& scene_;
    Engine::Ref<PlayerManager> player_;
    Engine::Ref<GameManager> game_;
    Engine::Ref<ContinuousMove> wall_;
};

class GamePort {
public:
    // The game's one scene; a host hands this to the runtime as its scene builder.
    static void BuildScene(Engine::Scene& scene);
    // The app went to the background or came back: the run pauses or resumes.
    static void FocusLost(Engine::Scene& scene);
    static void FocusGained(Engine::Scene& scene);
    // The app may not come back (a page going away): a run that has ended is saved now, as
    // the quit saves it. Its game over saves the same again later.
    static void SaveEndedRun(Engine::Scene& scene);
    static GameSnapshot Snapshot(const Engine::Scene& scene);
    // Holds the spike wall still (no chase, no zoom), for benchmarks and bots that measure
    // the rest of the game.
    static void HoldWall(Engine::Scene& scene, bool hold);
    // The game's icon, drawn at size x size pixels.
    static Engine::Image Icon(int size, IconShape shape = IconShape::Tile);
    // A run is under way: the first tap has come and the game-over screen does not show.
    static bool RunUnderWay(const Engine::Scene& scene);
    // A button held still while its row slides in: a press on it now does nothing.
    static bool ButtonWaits(const Engine::SceneObject& button);
    // Draws the scene's pictures ahead, one a call, for a host that spreads them over short
    // tasks rather than letting the frames that first show them draw them: picture `index` of
    // a fixed list, whose first OpeningArt() are those the opening shows. False past the last.
    // (A picture whose pixels were let go is drawn again: for a host that keeps its pixels.)
    static bool PrepareArt(size_t index);
    static size_t OpeningArt();
    // Makes a short piece of the sounds that would be made when first heard (the music); true
    // once they are made. Till then the mixer plays them as silence (see DeferredSamples).
    static bool PrepareSounds();
    // The store page the rate prompt's "rate now" opens; empty: the prompt never asks.
    static std::string StorePage();
    // This scene's prompt has no page to open: it counts the runs but never asks.
    static void DropStorePage(Engine::Scene& scene);
};

}  // namespace Corvala::Skerrit
