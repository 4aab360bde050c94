// The background colour: the colour a scene opens with, the hold and the fade, what is stored
// and when, the game over that ends the chain, an empty palette, and the sprite that wears
// the camera's colour.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/store/Prefs.h"
#include "engine/store/StorageBackend.h"
#include "game/backdrop/ColorManager.h"
#include "game/backdrop/UpdateSpriteColor.h"
#include "game/core/Base64.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsX.h"
#include "game/core/SettingsKeys.h"
#include "game/support/RaiseAsOwner.h"
#include "tween/Shortcuts.h"

using namespace Corvala::Engine;
using namespace Corvala::Skerrit;
using Corvala::Skerrit::Testing::RaiseAsOwner;

namespace {

constexpr int kHoldFrames = 600;  // 10 s at 1/60 s a frame
constexpr int kFadeFrames = 180;  // 3 s
const std::string kKey = SettingsKeys::BackgroundColor;
const Color kSceneColour{0.9f, 0.1f, 0.1f, 1};  // what the camera has before the backdrop wakes
const Color kStoredColour{0.2f, 0.3f, 0.4f, 1};
const Color kTeal = Color::Hex(0x1E3F4A);

struct ColourScene {
    Camera* cam = nullptr;
    ColorManager* colours = nullptr;
    SpriteDrawer* sprite = nullptr;
};

ColourScene Load(App::HeadlessHost& w, std::vector<Color> palette) {
    ColourScene h;
    w.Load([&](Scene& s) {
        h.cam = s.CreateObject("Camera")->Add<Camera>();
        h.cam->clearColor = kSceneColour;
        h.colours = s.CreateObject("Background")->Add<ColorManager>();
        h.colours->colors = palette;
        SceneObject* sprite = s.CreateObject("Sprite");
        h.sprite = sprite->Add<SpriteDrawer>();
        sprite->Add<UpdateSpriteColor>()->image = h.sprite;
    });
    return h;
}

// The stored form, built by hand: kind byte 0, then r, g, b, a least significant byte first.
std::vector<std::uint8_t> StoredBytes(Color c) {
    std::vector<std::uint8_t> b{0};
    for (float f : {c.r, c.g, c.b, c.a}) {
        const auto u = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(u >> (8 * i)));
    }
    return b;
}

void ExpectColour(Color got, Color want, float tolerance = 0) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

MemoryStorage& Backend(App::HeadlessHost& w) { return static_cast<MemoryStorage&>(w.store().Backend()); }

}  // namespace

TEST(BackgroundColour, OpensInTheStoredColourTheFirstOfThePaletteWhenNoneAndTransparentBlackWhenDamaged) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // text under the key before the scene loads
        Color expected;
        int errors;  // a damaged value is read, and reported, on creation and again on enable
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, kTeal, 0},
        {"a colour not in the palette, as stored", Base64::Encode(StoredBytes(kStoredColour)), kStoredColour, 0},
        // The palette's colour is for a missing value only; the hosts draw this one black.
        {"too short to hold four floats", Base64::Encode(std::vector<std::uint8_t>(16, 0)), Color(0, 0, 0, 0), 2},
        {"not Base64 at all", std::string("#2B4162"), Color(0, 0, 0, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App::HeadlessHost w;
        if (c.stored) w.store().WriteText(kKey, *c.stored);
        LogCapture log;
        ColourScene h = Load(w, {kTeal, Color::White()});
        EXPECT_EQ(h.cam->clearColor, c.expected);
        EXPECT_EQ(int(log.Lines().size()), c.errors);

        // Nothing moves before the run starts; every enable applies the stored colour again.
        w.StepSeconds(30);
        EXPECT_EQ(h.cam->clearColor, c.expected);
        h.cam->clearColor = Color::Black();
        h.colours->object()->SetOwnActive(false);
        h.colours->object()->SetOwnActive(true);
        EXPECT_EQ(h.cam->clearColor, c.expected);
    }
}

// What the end of a fade writes, byte for byte; it waits for a flush, which quitting brings.
TEST(BackgroundColour, EachFadeStoresItsColourInTheStoredFormUnflushed) {
    const Color kTestColour(0.25f, 0.123456789f, 0.987654f, 0.75f);
    for (Color colour : {kTestColour, Color::White()}) {
        SCOPED_TRACE(colour.g);
        App::HeadlessHost w;
        ColourScene h = Load(w, {colour});
        RaiseAsOwner(GameManager::OnGameStart);
        w.Step(kHoldFrames + kFadeFrames - 1);
        EXPECT_FALSE(Prefs::Has(kKey)) << "nothing is stored before a fade ends";
        w.Step(1);
        const std::string text = Prefs::ReadText(kKey);
        EXPECT_EQ(text.size(), 24u);
        EXPECT_EQ(Base64::Decode(text), StoredBytes(colour));
        EXPECT_EQ(h.cam->clearColor, colour);
        const int saves = Backend(w).SaveCount();
        w.Step(1);
        EXPECT_EQ(Backend(w).SaveCount(), saves) << "the fade's write is not flushed";

        w.Quit();
        ASSERT_TRUE(Backend(w).Text().has_value());
        EXPECT_NE(Backend(w).Text()->find(text), std::string::npos) << "quitting flushes it";
    }
    EXPECT_EQ(Base64::Encode(StoredBytes(Color::White())), "AAAAgD8AAIA/AACAPwAAgD8=");
}

TEST(BackgroundColour, AHoldThenALinearFadeToAPaletteColourAgainAndAgain) {
    App::HeadlessHost w;
    PlayerPrefsX::SetColor(kKey, kStoredColour);
    ColourScene h = Load(w, {kTeal});  // one colour: every step draws it
    RaiseAsOwner(GameManager::OnGameStart);
    w.Step(kHoldFrames);
    ExpectColour(h.cam->clearColor, kStoredColour, 1e-6f);  // held for 10 s, the fade just begun
    w.Step(kFadeFrames / 2);
    ExpectColour(h.cam->clearColor,
                 {(kStoredColour.r + kTeal.r) / 2, (kStoredColour.g + kTeal.g) / 2, (kStoredColour.b + kTeal.b) / 2, 1},
                 1e-5f);
    w.Step(kFadeFrames / 2);
    EXPECT_EQ(h.cam->clearColor, kTeal);

    // Every further step fades to the same colour and writes the key again.
    for (int step = 0; step < 3; ++step) {
        w.store().WriteText(kKey, "overwritten");
        w.Step(kHoldFrames + kFadeFrames - 1);
        EXPECT_EQ(Prefs::ReadText(kKey), "overwritten");
        w.Step(1);
        EXPECT_EQ(PlayerPrefsX::GetColor(kKey), kTeal);
        EXPECT_EQ(h.cam->clearColor, kTeal);
    }
}

TEST(BackgroundColour, AGameOverLetsTheStepUnderWayEndAndStoreThenNoMore) {
    struct Case {
        const char* what;
        int gameOverAt;  // frames after the run's start
    };
    const Case cases[] = {{"during the hold", 300}, {"during the fade", kHoldFrames + 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App::HeadlessHost w;
        PlayerPrefsX::SetColor(kKey, kStoredColour);
        ColourScene h = Load(w, {kTeal});
        RaiseAsOwner(GameManager::OnGameStart);
        w.Step(c.gameOverAt);
        RaiseAsOwner(GameManager::OnGameOverStarted);
        EXPECT_TRUE(h.colours->isGameOver);
        w.Step(kHoldFrames + kFadeFrames - c.gameOverAt);
        EXPECT_EQ(h.cam->clearColor, kTeal) << "the fade still ran, 10 s after the step began plus 3 s";
        EXPECT_EQ(PlayerPrefsX::GetColor(kKey), kTeal);

        w.store().WriteText(kKey, "overwritten");
        h.cam->clearColor = kStoredColour;
        w.Step(3 * (kHoldFrames + kFadeFrames));
        EXPECT_EQ(Prefs::ReadText(kKey), "overwritten") << "no further step";
        EXPECT_EQ(h.cam->clearColor, kStoredColour);
    }
}

TEST(BackgroundColour, AnEmptyPaletteLogsOnceAndLeavesTheColourAlone) {
    App::HeadlessHost w;
    PlayerPrefsX::SetColor(kKey, kStoredColour);
    LogCapture log;
    ColourScene h = Load(w, {});
    h.colours->object()->SetOwnActive(false);
    h.colours->object()->SetOwnActive(true);
    RaiseAsOwner(GameManager::OnGameStart);
    w.StepSeconds(30);
    EXPECT_EQ(h.cam->clearColor, kSceneColour);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(PlayerPrefsX::GetColor(kKey), kStoredColour);
}

TEST(SpriteColour, QuantisesEachChannelTo8BitsByTruncation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {0.5f, 127 / 255.f}, {0.999f, 254 / 255.f}, {1.5f, 1}, {-0.2f, 0}, {nan, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const Color q = UpdateSpriteColor::Quantised({c.in, c.in, c.in, c.in});
        EXPECT_EQ(q, Color(c.out, c.out, c.out, c.out));
    }
}

TEST(SpriteColour, WearsTheClearColourOneFrameLateUntilItsObjectIsSwitchedOff) {
    App::HeadlessHost w;
    ColourScene h = Load(w, {kTeal});
    w.Step(1);
    EXPECT_EQ(h.sprite->color, UpdateSpriteColor::Quantised(kTeal)) << "from its first frame";

    // A fade run by a tween, as the background's own.
    Camera* cam = h.cam;
    Corvala::Tweening::Tweens()
        .Animate([cam] { return cam->clearColor; }, [cam](Color v) { cam->clearColor = v; },
                 Color(1, 0.5f, 0.25f, 0.8f), 1)
        .Ease(Corvala::Tweening::Ease::Linear);
    Color previous = cam->clearColor;
    for (int f = 0; f < 70; ++f) {
        w.Step(1);
        EXPECT_EQ(h.sprite->color, UpdateSpriteColor::Quantised(previous)) << "frame " << f;
        ExpectColour(h.sprite->color, previous, 1 / 255.f);
        previous = cam->clearColor;
    }

    h.sprite->object()->SetOwnActive(false);
    w.Step(1);
    h.sprite->object()->SetOwnActive(true);
    cam->clearColor = Color::Black();
    w.Step(3);
    EXPECT_EQ(h.sprite->color, UpdateSpriteColor::Quantised(Color(1, 0.5f, 0.25f, 0.8f))) << "not started again";
}
