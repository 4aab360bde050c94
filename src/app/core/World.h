// The one composition of engine and game that every host runs: the runtime with its
// services (tweens, physics, pointer dispatch, mixer, settings store) and the game's scene.
// A host supplies only time (Frame's real frame time), input (the runtime's pointer
// events), drawing (a render list of the scene) and sound output (the mixer's samples). Each
// call that reaches the scene enters the world's runtime, so two worlds alive at once stay apart.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/ads/AdFill.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderList.h"
#include "engine/store/SettingsStore.h"
#include "game/port/GamePort.h"
#include "tween/Tween.h"

namespace Corvala::Engine {
class SceneRenderer;
}

namespace Corvala::Skerrit::App {

class ReplayRecorder;

struct WorldOptions {
    uint64_t seed = 1;
    int width = 1080;  // the window, in pixels
    int height = 1920;
    std::unique_ptr<Engine::IStorageBackend> storage;  // in memory when empty
    // House ads. A world made in code serves none unless asked, so that tests and benches of
    // the rest of the game meet no cards; the command line fills by default.
    Engine::Ads::Fill ads = Engine::Ads::Fill::None;
    // The sounds a snapshot can list: the latest this many since the one before. A trace that
    // snapshots once, at the end, keeps as many as the mixer records.
    size_t soundsKept = 256;
    // The host can open the store page behind the rate prompt's "rate now"; false: the prompt
    // never shows (the runs are still counted). Replays carry it.
    bool storeOpens = true;
};

// A sound that started playing (a clip or a one-shot), and the frame it started in.
struct SoundStart {
    std::string clip;
    int voice = -1;
    float volume = 1;
    long long frame = 0;
};

// A button or a text label of a canvas, as laid out now (or, when asked, a picture).
struct UiItem {
    std::string name;
    Engine::Rect2 rect;               // window pixels, origin top-left: min is the top-left corner
    bool active = false;              // active in the hierarchy
    bool clickable = false;           // a button that would take a click now
    float opacity = 1;                // the product of its panel groups
    std::optional<std::string> text;  // labels only
    // Not in the trace: what the layout checks need.
    float fontPx = 0;       // labels: the glyph height drawn, in pixels
    bool tooSmall = false;  // labels: left out, drawn smaller than their smallest
    bool waits = false;     // buttons: held still while their row slides in, a press does nothing
    Engine::TextAlign align = Engine::TextAlign::Center;
    bool picture = false;  // listed only when asked for
    int parent = -1;       // the nearest item it lies under, as an index into the same list
    std::string layer;     // the canvas's child it lies under: the screen it belongs to
};

struct WorldSnapshot {
    long long frame = 0;
    double time = 0;  // game time
    GameSnapshot game;
    int scene = 0;           // how many times the scene has been loaded
    std::vector<UiItem> ui;  // every canvas's buttons and labels, in hierarchy order
    std::vector<std::pair<std::string, std::variant<int, std::string>>> store;
    std::vector<SoundStart> sounds;  // since the previous snapshot
    std::vector<std::string> links;  // every address handed to the link opener, in order
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;

    Engine::Runtime& runtime() { return *runtime_; }
    Engine::Scene& scene() { return runtime_->scene(); }
    Engine::SettingsStore& store() { return *store_; }
    Engine::AudioMixer& mixer() { return *mixer_; }
    Tweening::TweenManager& tweens();

    // The window, and the game's column in it. A window wider than 3:4 (width / height)
    // shows the game in a centred column of that shape at full height, with a band either
    // side; the runtime's screen, the camera and every canvas are the column. Pointer
    // positions handed to the runtime's input are window pixels.
    void SetWindowSize(int width, int height);
    int windowWidth() const { return windowW_; }
    int windowHeight() const { return windowH_; }
    const Engine::Rect2& column() const { return column_; }
    // The middle of the column's left or right half, in window pixels: where a key or a
    // scripted tap of that side presses.
    Engine::Vec2 HalfPoint(bool right) const;
    // The buttons a press would reach now on the screen that shows on top (the ad card, the
    // rate prompt, the shop, the game over), in reading order: rows from the top, each from
    // the left. `first` is the one the screen offers first: the card's close, the prompt's
    // "later", the shop's close, the game over's restart. Empty during a run, while a card
    // shows without its close, and while the screen's buttons slide in (they take no press).
    struct ButtonScreen {
        std::string layer;  // the screen's canvas child
        std::vector<UiItem> buttons;
        size_t first = 0;
    };
    ButtonScreen PressableButtons();
    // Buttons put in reading order, as PressableButtons lists them.
    static void InReadingOrder(std::vector<UiItem>& buttons);
    // An interstitial or a video card is up.
    bool fullScreenAd();
    // The frame to show, in window pixels: the scene drawn into the column, then the bands.
    void Draw(Engine::RenderList& out);

    // Builds the game's scene (again on every reload) and wakes it; nothing has started yet.
    void LoadGame();
    // Another scene instead (tests of single components).
    void Load(std::function<void(Engine::Scene&)> builder);

    // One frame of `realDt` seconds. The host moves the mixer on (output or Advance).
    void Frame(float realDt);

    // Everything a host gives the world between frames goes through these, so that a replay
    // sees it all: pointers (window pixels, applied at the next frame's input step), the
    // window's size, focus, the ads' fill, the held wall, reloads and the quit.
    void PointerDown(int id, Engine::Vec2 at);
    void PointerMove(int id, Engine::Vec2 at);
    void PointerUp(int id, Engine::Vec2 at);
    void FocusLost();
    void FocusGained();
    // The house ads' fill, switchable while the game runs (the window's N key).
    Engine::Ads::Fill adFill();
    void SetAdFill(Engine::Ads::Fill fill);
    // The scene loads again at the start of the next frame, as the game's restart does.
    void RequestReload();
    // Keeps the spike wall still in every frame from now on, across scene loads too (tests
    // and bots that tap at a pace slower than a player's).
    void SetHoldWall(bool hold);
    bool holdWall() const { return holdWall_; }
    bool storeOpens() const { return storeOpens_; }
    // From the next scene built (what WorldOptions::storeOpens says for the first).
    void SetStoreOpens(bool opens) { storeOpens_ = opens; }
    // The next scene built asks `answer` (a check still running when the first was built).
    void SetStoreOpensFrom(std::function<bool()> answer) { storeOpensFrom_ = std::move(answer); }
    // Every quit step runs (the game flushes its saves); Frame does nothing afterwards.
    void Quit();
    bool quitRequested() const { return runtime_->quitRequested(); }

    WorldSnapshot Snapshot();
    // Calls `f` with each sound heard after the first `seen` (a count the caller keeps, from
    // 0), oldest first, as many as the ring still holds, and moves `seen` on. It takes nothing
    // from what the next snapshot lists.
    template <class F>
    void SoundsHeardSince(size_t& seen, F&& f) const {
        for (size_t i = std::max(seen, soundsHeard_ - std::min(soundsHeard_, sounds_.size())); i < soundsHeard_; ++i)
            f(sounds_[i % sounds_.size()]);
        seen = soundsHeard_;
    }
    // Every canvas's buttons and labels, active or not; with `pictures` also its pictures.
    std::vector<UiItem> UiItems(bool pictures = false);
    // Those of them that are active, in the same order (their `parent` counts in this list):
    // what can be pressed, found without walking what is hidden.
    std::vector<UiItem> ActiveUiItems();

    int sceneLoads() const { return sceneLoads_; }
    // Told each time the scene is about to be built, with the new count.
    std::function<void(int)> sceneLoaded;

    // Sees everything given to the world (not owned; null to stop).
    void SetRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    ReplayRecorder* recorder() const { return recorder_; }

private:
    std::vector<UiItem> WalkUi(bool pictures, bool activeOnly);
    void NoteSounds();
    void PlaceColumn();

    std::unique_ptr<Engine::Runtime> runtime_;
    Engine::SettingsStore* store_ = nullptr;
    Engine::AudioMixer* mixer_ = nullptr;
    size_t soundsSeen_ = 0;  // the mixer's record, read up to here
    int sceneLoads_ = 0;
    // A ring, made with the world, so that hearing a sound allocates nothing; counts of the
    // sounds heard so far and of those the last snapshot took.
    std::vector<SoundStart> sounds_;
    size_t soundsHeard_ = 0, soundsTaken_ = 0;
    int windowW_ = 1, windowH_ = 1;
    Engine::Rect2 column_;
    std::unique_ptr<Engine::SceneRenderer> renderer_;
    ReplayRecorder* recorder_ = nullptr;
    bool holdWall_ = false;
    bool storeOpens_ = true;
    std::function<bool()> storeOpensFrom_;
};

}  // namespace Corvala::Skerrit::App
