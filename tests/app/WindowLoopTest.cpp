// The whole loop in the window by one input alone, the gamepad or the keys: runs and deaths,
// the card, the rate prompt's "rate now", share at a new best, both rewards, both continues,
// the shop (a buy, worn by the next run), and restart. SKERRIT_LOOK, when set, is a command
// run with each screen's name once the ring is on it (under Xvfb: a screenshot).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "game/core/SettingsKeys.h"
#include "support/WindowDriver.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::VirtualPad;
namespace Keys = Corvala::Skerrit::SettingsKeys;

namespace {

constexpr char kLink[] = "https://corvala.example/skerrit/?replay#U0tSUA";

enum class Act { Short, Long, Next, Press };

struct Input {
    const char* name;
    SDL_GameControllerButton pad[4];  // for Act's order; INVALID: by the keys
    SDL_Keycode key[4];
};
void PrintTo(const Input& in, std::ostream* os) { *os << in.name; }
const Input kInputs[] = {
    {"pad",
     {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A},
     {}},
    {"keys", {SDL_CONTROLLER_BUTTON_INVALID}, {SDLK_LEFT, SDLK_RIGHT, SDLK_TAB, SDLK_RETURN}},
};

WorldOptions Options() {
    WorldOptions o;
    o.ads = Corvala::Engine::Ads::Fill::Fill;
    return o;
}
DesktopOptions WithLink() {
    DesktopOptions o;
    o.shareLink = [] { return std::string(kLink); };
    return o;
}

struct Loop : Corvala::Testing::Window {
    const Input& in;
    VirtualPad pad;
    explicit Loop(const Input& input) : Window(Options(), WithLink()), in(input) {
        world.runtime().openLink = [](const std::string&) { return true; };  // as a desktop with a store
    }

    void Do(Act a) {
        if (in.pad[0] != SDL_CONTROLLER_BUTTON_INVALID)
            Tap(pad, in.pad[int(a)]);
        else
            Key(in.key[int(a)]);
    }
    // Where the ring is: buttons of one name (the shop's masks) are told apart by place.
    std::pair<std::string, float> Ring() {
        const std::optional<UiItem> item = app->focused();
        return item ? std::pair{item->name, item->rect.min.x + item->rect.min.y * 1e4f} : std::pair{std::string(), 0.f};
    }
    void Look(const std::string& screen) {
        const char* look = std::getenv("SKERRIT_LOOK");
        if (!look) return;
        Frames(3);
        const std::string command = std::string(look) + " " + in.name + "-" + screen;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Next until the ring is on `name`, each step waiting for the ring to move.
    bool FocusOn(const std::string& name) {
        for (int i = 0; i < 12 && Focus() != name; ++i) {
            const auto from = Ring();
            Do(Act::Next);
            if (!Until([&] { return Ring() != from; })) return false;
        }
        return Focus() == name;
    }
    bool Choose(const std::string& name) {
        if (!FocusOn(name)) return false;
        Look(name);
        Do(Act::Press);
        return true;
    }
    // Short hops until one falls, then the screens that come: a card is closed, the prompt
    // (which comes a moment after the game over when due) answered with "rate now"; true
    // once the game over's ring is on restart.
    bool DieAndReachTheGameOver(bool promptDue = false) {
        for (int i = 0; i < 80 && !Game().gameOver; ++i) {
            const int before = Game().points;
            Do(Act::Short);
            if (!Until([&] { return Game().gameOver || Game().points > before; })) return false;
            Frames(5);
        }
        for (int screens = 0; screens < 4; ++screens) {
            if (!Until([&] {
                    const std::string f = Focus();
                    return f == "AdClose" || f == "ButtonRateLater" || (f == "ButtonGameOverRestart" && !promptDue);
                }))
                return false;
            const std::string f = Focus();
            if (f == "ButtonGameOverRestart") return true;
            if (f == "AdClose") {
                Look("card");
                Do(Act::Press);
                if (!Until([&] { return Focus() != "AdClose"; })) return false;
            } else {
                Look("rate-prompt");
                if (!Choose("ButtonRateYes")) return false;
                if (!Until([&] { return Focus() != "ButtonRateYes"; })) return false;
                promptDue = false;
            }
        }
        return false;
    }
    // A rewarded video: its card comes with its close, which a player presses once it says
    // the reward is earned.
    bool WatchTheVideo(const char* look) {
        const int granted = Game().ads.videosGranted;
        if (!Until([&] { return Game().ads.fullScreen; })) return false;
        if (!Until([&] { return Focus() == "AdClose"; })) return false;
        if (!Until([&] { return Game().ads.videosGranted > granted; })) return false;
        Look(look);
        Do(Act::Press);
        return Until([&] { return Focus() == "ButtonGameOverRestart"; });
    }
};

class WindowLoop : public testing::TestWithParam<Input> {};

}  // namespace

TEST_P(WindowLoop, OneInputAlonePlaysEveryScreen) {
    Loop w(GetParam());
    if (!w.app->ok()) GTEST_SKIP() << "no offscreen window";
    ASSERT_TRUE(w.pad.joystick) << SDL_GetError();
    Corvala::Engine::SettingsStore& store = w.world.store();
    store.WriteInt(Keys::Diamond, 150);
    store.WriteInt(Keys::Life, 0);
    store.WriteInt(Keys::NumOfLevelPlayed, 30);  // the prompt is due at the first game over
    w.world.RequestReload();
    w.Frames(10);

    // The first run: a long hop starts it, short ones end it; the card, the prompt.
    w.Do(Act::Long);
    ASSERT_TRUE(w.Until([&] { return w.Game().points == 2; })) << "a long hop";
    ASSERT_TRUE(w.DieAndReachTheGameOver(true)) << "focused: " << w.Focus();
    const auto links = w.world.Snapshot().links;
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.back().rfind("appstream:", 0), 0u) << links.back();
    w.Look("game-over");

    // A new best: share copies the link and the screen stays.
    SDL_SetClipboardText("");
    ASSERT_TRUE(w.Choose("share")) << "focused: " << w.Focus();
    w.Frames(3);
    char* text = SDL_GetClipboardText();
    EXPECT_EQ(std::string(text ? text : ""), kLink);
    SDL_free(text);
    w.Look("share-copied");
    EXPECT_EQ(w.Focus(), "share");

    // Lives by the video, then a continue with one.
    const int lives = w.Game().lives;
    ASSERT_TRUE(w.Choose("ButtonGet3Life"));
    ASSERT_TRUE(w.WatchTheVideo("video-lives")) << "focused: " << w.Focus();
    EXPECT_EQ(w.Game().lives, lives + 3);
    ASSERT_TRUE(w.Choose("ButtonContinueWithLife"));
    ASSERT_TRUE(w.Until([&] { return !w.Game().gameOver; })) << "the run goes on";
    EXPECT_EQ(w.Game().lives, lives + 2);

    // Diamonds by the video, then a continue with 100 of them.
    ASSERT_TRUE(w.DieAndReachTheGameOver()) << "focused: " << w.Focus();
    const int diamonds = w.Game().diamonds;
    ASSERT_TRUE(w.Choose("ButtonGet300Diamonds"));
    ASSERT_TRUE(w.WatchTheVideo("video-diamonds")) << "focused: " << w.Focus();
    EXPECT_GT(w.Game().diamonds, diamonds);
    const int earned = w.Game().diamonds;
    ASSERT_TRUE(w.Choose("ButtonContinueWithDiamond"));
    ASSERT_TRUE(w.Until([&] { return !w.Game().gameOver; })) << "the run goes on";
    EXPECT_EQ(w.Game().diamonds, earned - 100);

    // The shop: the first locked mask along the row is bought, and so worn.
    ASSERT_TRUE(w.DieAndReachTheGameOver()) << "focused: " << w.Focus();
    ASSERT_TRUE(w.Choose("ButtonMask"));
    ASSERT_TRUE(w.Until([&] { return w.Focus() == "ButtonCloseMask"; })) << "focused: " << w.Focus();
    w.Look("shop");
    const int before = w.Game().diamonds;
    ASSERT_TRUE(w.FocusOn("ButtonSelect"));
    w.Do(Act::Next);  // the middle of the three
    ASSERT_TRUE(w.Until([&] { return w.Focus() == "ButtonSelect"; }));
    w.Look("shop-mask");
    w.Do(Act::Press);
    ASSERT_TRUE(w.Until([&] { return w.Game().diamonds < before; })) << "bought";
    const int worn = store.ReadInt(Keys::Mask);
    EXPECT_NE(worn, 0) << "the mask bought is worn";
    w.Look("shop-bought");
    ASSERT_TRUE(w.Choose("ButtonCloseMask"));
    ASSERT_TRUE(w.Until([&] { return w.Focus() == "ButtonGameOverRestart"; })) << "focused: " << w.Focus();

    // Restart: a new scene, on the staircase's first step.
    w.Do(Act::Press);
    ASSERT_TRUE(w.Until([&] { return w.world.sceneLoads() == 3; })) << "restarted";
    EXPECT_TRUE(w.Until([&] { return w.Game().mask == worn; })) << "the new run wears the mask bought";
}

INSTANTIATE_TEST_SUITE_P(ByPadOrByKeys, WindowLoop, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<Input>& info) { return std::string(info.param.name); });
