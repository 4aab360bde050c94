// The browser host driven as the page drives it: taps from browser pointer ids, the frame
// clock, hiding the page, and sound before and after the first tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/web/WebHost.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "game/port/GamePort.h"

using namespace Corvala;
using Skerrit::App::WebHost;
using Kind = WebHost::PointerKind;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

struct Host {
    Engine::MemoryStorage* saves = nullptr;
    std::unique_ptr<WebHost> host;
    double now = 1000;
    Host() {
        Engine::Log::SetEcho(false);
        auto storage = std::make_unique<Engine::MemoryStorage>();
        saves = storage.get();
        Skerrit::App::WorldOptions o;
        o.width = 390 * 3;
        o.height = 844 * 3;
        o.storage = std::move(storage);
        host = std::make_unique<WebHost>(std::move(o));
        host->Start();
    }
    void Frames(int n, int audioQueued = -1) {
        for (int i = 0; i < n; ++i) host->Frame(now += kFrameMs, audioQueued);
    }
    Engine::Runtime& rt() { return host->world().runtime(); }
    const std::vector<Engine::Touch>& touches() { return rt().input().touches(); }
};

}  // namespace

TEST(WebHost, BrowserPointersBecomeTheEnginesFingers) {
    Host h;
    h.Frames(30);
    const float y = float(h.rt().screenHeight()) / 2, left = float(h.rt().screenWidth()) / 4;
    h.host->Pointer(Kind::Down, 17, left, y);
    h.host->Pointer(Kind::Down, 17, left, y);  // repeated: still one finger
    h.host->Pointer(Kind::Down, 9001, left * 3, y);
    h.Frames(1);
    ASSERT_EQ(h.touches().size(), 2u);
    EXPECT_NE(h.touches()[0].id, h.touches()[1].id);

    h.host->Pointer(Kind::Up, 17, left, y);
    h.host->Pointer(Kind::Up, 5, left, y);  // never came down: ignored
    h.host->Pointer(Kind::Cancel, 9001, left * 3, y);
    h.Frames(1);
    ASSERT_EQ(h.touches().size(), 2u);
    for (const auto& t : h.touches()) EXPECT_EQ(t.phase, Engine::TouchPhase::Ended);
    for (const auto& t : h.touches()) {
        if (t.position.x != left) {
            EXPECT_LT(t.position.x, 0) << "a cancelled finger lifts away from every button";
        }
    }
    h.Frames(30);
    EXPECT_TRUE(h.touches().empty());
    EXPECT_GE(h.host->world().Snapshot().game.points, 1) << "the taps hopped";

    // Freed slots are reused: ids stay small however many fingers came and went.
    h.host->Pointer(Kind::Down, 123456, left, y);
    h.Frames(1);
    ASSERT_EQ(h.touches().size(), 1u);
    EXPECT_LE(h.touches()[0].id, 2);
}

TEST(WebHost, FrameTimeIsTheBrowsersCappedAndTheTimeAwayIsNotAFrame) {
    Host h;
    auto& t = h.rt().time();
    h.Frames(1);
    EXPECT_NEAR(t.realTime, 1.0 / 60, 1e-6) << "the first frame has no earlier timestamp: one nominal frame";
    double before = t.realTime;
    h.host->Frame(h.now += 5000, -1);  // a stall
    EXPECT_NEAR(t.realTime - before, h.rt().config().maxFrameTime, 1e-6);

    h.host->SetHidden(true);
    double gameBefore = t.gameTime;
    h.Frames(120);  // a page that still gets frames while hidden
    EXPECT_EQ(t.gameTime, gameBefore) << "game time stands still while hidden";
    h.now += 60000;
    h.host->SetHidden(false);
    before = t.realTime;
    h.Frames(1);
    EXPECT_NEAR(t.realTime - before, 1.0 / 60, 1e-6);
    h.host->Pointer(Kind::Down, 8, 10, 10);  // the tap that resumes
    h.host->Pointer(Kind::Up, 8, 10, 10);
    gameBefore = t.gameTime;
    h.Frames(60);
    EXPECT_GT(t.gameTime, gameBefore + 0.9) << "back: the game goes on";
}

// The page holds its frames while it checks for a new build (seconds, on a slow device): the
// time held is no step of the game's, so the replay does not record it as one.
TEST(WebHost, TheTimeThePageHeldItsFramesIsNotAStep) {
    Skerrit::App::WorldOptions o;
    o.width = 390;
    o.height = 844;
    WebHost host(std::move(o));
    Skerrit::App::ReplayRecorder recorder(host.world());
    host.Start();
    double now = 1000;
    for (int i = 0; i < 5; ++i) host.Frame(now += kFrameMs, -1);
    now += 2600;
    host.TimeAway();
    for (int i = 0; i < 5; ++i) host.Frame(now += kFrameMs, -1);
    std::string error;
    auto replay = Skerrit::App::ParseReplay(recorder.SceneSoFar(), error);
    ASSERT_TRUE(replay) << error;
    float longest = 0;
    for (const auto& f : replay->scenes.at(0).frames) longest = std::max(longest, f.dt);
    EXPECT_LT(longest, 0.02f);
    EXPECT_EQ(replay->frameCount(), 10);
}

// Back from the background or from a lost drawing, the run waits under the "paused" line;
// the tap that ends the wait reaches nothing in the game (no hop).
TEST(WebHost, BackFromAwayTheRunWaitsForATapThatOnlyResumes) {
    for (const bool byDrawing : {false, true}) {
        SCOPED_TRACE(byDrawing ? "lost drawing" : "hidden page");
        Host h;
        h.host->HoldWall(true);
        h.Frames(30);
        const float y = float(h.rt().screenHeight()) / 2, right = float(h.rt().screenWidth()) * 0.75f;
        h.host->Pointer(Kind::Down, 1, right, y);  // the run starts with a hop
        h.host->Pointer(Kind::Up, 1, right, y);
        h.Frames(60);
        const int points = h.host->world().Snapshot().game.points;
        ASSERT_GT(points, 0);
        auto away = [&](bool on) { byDrawing ? h.host->SetDrawingLost(on) : h.host->SetHidden(on); };
        away(true);
        EXPECT_TRUE(h.host->paused());
        h.host->Pointer(Kind::Down, 2, right, y);  // nothing reaches a game the player cannot see
        h.host->Pointer(Kind::Up, 2, right, y);
        h.Frames(30);
        away(false);
        const double time = h.rt().time().gameTime;
        h.Frames(120);
        EXPECT_TRUE(h.host->paused());
        EXPECT_EQ(h.rt().time().gameTime, time) << "still waiting";
        EXPECT_EQ(h.host->draw().texts().size() > 0 && *h.host->draw().texts().back() == "paused", true);
        h.host->Pointer(Kind::Down, 3, right, y);
        h.host->Pointer(Kind::Up, 3, right, y);
        h.Frames(60);
        EXPECT_FALSE(h.host->paused());
        EXPECT_GT(h.rt().time().gameTime, time + 0.5);
        EXPECT_EQ(h.host->world().Snapshot().game.points, points) << "the resuming tap did not hop";
        h.host->Pointer(Kind::Down, 4, right, y);
        h.host->Pointer(Kind::Up, 4, right, y);
        h.Frames(60);
        EXPECT_EQ(h.host->world().Snapshot().game.points, points + 2) << "the next tap hops";
    }
}

TEST(WebHost, KeysPressTheHalvesAndPause) {
    using Skerrit::App::HostKey;
    Host h;
    h.host->HoldWall(true);
    h.Frames(30);
    auto press = [&](HostKey k) {
        h.host->Key(k, true, false);
        h.host->Key(k, true, true);  // held: the repeats do nothing
        h.Frames(1);
        h.host->Key(k, false, false);
        h.Frames(40);
    };
    const struct {
        HostKey key;
        int points;  // added by the hop
    } hops[] = {{HostKey::Right, 2}, {HostKey::Left, 1}, {HostKey::D, 2}, {HostKey::A, 1}};
    for (const auto& c : hops) {
        SCOPED_TRACE(int(c.key));
        const int before = h.host->world().Snapshot().game.points;
        press(c.key);
        EXPECT_EQ(h.host->world().Snapshot().game.points, before + c.points);
    }
    for (HostKey pause : {HostKey::P, HostKey::Escape}) {
        press(pause);
        EXPECT_TRUE(h.host->paused());
        const double time = h.rt().time().gameTime;
        const int points = h.host->world().Snapshot().game.points;
        press(HostKey::Right);  // no hop while paused
        EXPECT_EQ(h.rt().time().gameTime, time);
        press(pause);
        EXPECT_FALSE(h.host->paused());
        EXPECT_EQ(h.host->world().Snapshot().game.points, points);
    }
}

TEST(WebHost, HidingLiftsFingersAndSaves) {
    Host h;
    h.Frames(5);
    h.host->Pointer(Kind::Down, 3, 10, 10);
    h.Frames(1);
    h.host->world().store().WriteInt("PROBE", 7);
    h.host->SetHidden(true);
    EXPECT_NE(h.saves->Text().value_or("").find("\"PROBE\": 7"), std::string::npos);
    h.Frames(1);
    ASSERT_EQ(h.touches().size(), 1u);
    EXPECT_EQ(h.touches()[0].phase, Engine::TouchPhase::Ended);
    h.host->Pointer(Kind::Down, 4, 10, 10);  // no taps reach a hidden page's game
    h.Frames(2);
    EXPECT_TRUE(h.touches().empty());
}

TEST(WebHost, SoundIsMixedAheadOnlyOnceThereIsAnOutput) {
    Host h;
    h.Frames(10);
    EXPECT_TRUE(h.host->audio().empty());
    EXPECT_NEAR(h.host->world().mixer().Time(), 10.0 / 60, 1e-3) << "without output the mixer keeps time";

    h.Frames(1, 0);
    EXPECT_EQ(h.host->audio().size(), size_t(WebHost::kAudioAheadFrames) * 2);
    h.Frames(1, WebHost::kAudioAheadFrames - 100);
    EXPECT_EQ(h.host->audio().size(), 200u);
    h.Frames(1, WebHost::kAudioAheadFrames + 5);
    EXPECT_TRUE(h.host->audio().empty());
}

// The page draws the opening's pictures ahead, then starts: the opening draws no picture of its
// own. The rest follow, one a call.
TEST(WebHost, TheOpeningsPicturesDrawnAheadLeaveItNoneToDraw) {
    const size_t opening = Skerrit::GamePort::OpeningArt();
    for (size_t i = 0; i < opening; ++i) ASSERT_TRUE(Skerrit::GamePort::PrepareArt(i));
    Host h;
    const long long before = Engine::Sprite::PicturesDrawn();
    h.Frames(180);  // the wipe, the entrances and the hints
    EXPECT_EQ(Engine::Sprite::PicturesDrawn(), before);
    size_t all = opening;
    while (Skerrit::GamePort::PrepareArt(all)) ++all;
    EXPECT_GT(all, opening);
}

// The music is made in pieces between frames; till it is, the frames that mix it play it silent
// and do not make it themselves.
TEST(WebHost, TheMusicIsMadeInPiecesAndSilentTillMade) {
    Host h;
    h.Frames(2);
    if (h.host->PrepareSounds()) GTEST_SKIP() << "made by an earlier test in this process";
    const auto silent = [&] {
        return std::all_of(h.host->audio().begin(), h.host->audio().end(), [](int16_t s) { return s == 0; });
    };
    h.Frames(3, 0);
    EXPECT_FALSE(h.host->audio().empty());
    EXPECT_TRUE(silent());
    int pieces = 1;
    while (!h.host->PrepareSounds()) ++pieces;
    EXPECT_GT(pieces, 100) << "the frames made none of it";
    h.Frames(1, 0);
    EXPECT_FALSE(silent());
}

TEST(WebHost, AHeldWallStaysStillAcrossSceneLoads) {
    Host h;
    h.host->HoldWall(true);
    h.Frames(30);
    h.host->Pointer(Kind::Down, 1, 900, 1200);  // the run starts
    h.host->Pointer(Kind::Up, 1, 900, 1200);
    h.Frames(2);
    auto wall = h.host->world().Snapshot().game.wallX;
    ASSERT_TRUE(wall.has_value());
    h.Frames(240);
    EXPECT_EQ(h.host->world().Snapshot().game.wallX, wall);
    h.rt().RequestReload();
    h.Frames(2);
    wall = h.host->world().Snapshot().game.wallX;
    h.host->Pointer(Kind::Down, 2, 900, 1200);
    h.host->Pointer(Kind::Up, 2, 900, 1200);
    h.Frames(240);
    EXPECT_EQ(h.host->world().Snapshot().game.wallX, wall) << "held in the new scene too";
}

TEST(WebHost, SnapshotIsTheTracesFinalState) {
    Host h;
    h.Frames(12);
    auto j = nlohmann::json::parse(h.host->SnapshotJson());
    EXPECT_EQ(j.at("frame"), 12);
    EXPECT_EQ(j.at("points"), 0);
    EXPECT_TRUE(j.at("store").is_object());
    EXPECT_TRUE(j.at("platforms").is_array());
}

// The page's playback reaches the end of a replay with a 3 s step in it; there "play" takes
// Enter, Space or the pad's A as a tap (a link opened with the keys or a pad alone), and not
// before.
TEST(WebHost, APlaybackPlaysALongRecordedStepAndItsPlayTakesKeysAndThePad) {
    std::vector<uint8_t> file;
    {
        Host h;
        Skerrit::App::ReplayRecorder recorder(h.host->world());
        file = Skerrit::App::ReplayFileHeader();
        recorder.sceneEnded = [&file](const std::vector<uint8_t>& b) { file.insert(file.end(), b.begin(), b.end()); };
        h.host->world().RequestReload();  // the recording starts at a load
        h.Frames(30);
        h.host->Frame(h.now += 3000, -1);
        h.Frames(30);
        h.host->world().Quit();
    }
    std::string error;
    std::optional<Skerrit::App::Replay> replay = Skerrit::App::ParseReplay(file, error);
    ASSERT_TRUE(replay) << error;
    WebHost web(Skerrit::App::ReplayPlayer::OptionsFor(*replay));
    web.StartPlayback(std::move(*replay));
    double now = 0;
    web.Frame(now += kFrameMs, -1);
    web.Key(Skerrit::App::HostKey::Enter, true, false);
    web.Pad(Skerrit::App::PadButton::A, true);
    EXPECT_FALSE(web.TakePlay()) << "no play while it plays";
    for (int i = 0; i < 600 && web.playbackState() == "playing"; ++i) web.Frame(now += kFrameMs, -1);
    EXPECT_EQ(web.playbackState(), "ended");
    web.Frame(now += kFrameMs, -1);
    ASSERT_TRUE(web.playRect());
    struct Hand {
        const char* name;
        std::function<void()> press;
        bool plays;
    };
    const Hand hands[] = {{"Enter", [&] { web.Key(Skerrit::App::HostKey::Enter, true, false); }, true},
                          {"Space", [&] { web.Key(Skerrit::App::HostKey::Space, true, false); }, true},
                          {"A", [&] { web.Pad(Skerrit::App::PadButton::A, true); }, true},
                          {"a held Enter", [&] { web.Key(Skerrit::App::HostKey::Enter, true, true); }, false},
                          {"Left", [&] { web.Key(Skerrit::App::HostKey::Left, true, false); }, false}};
    for (const Hand& h : hands) {
        h.press();
        EXPECT_EQ(web.TakePlay(), h.plays) << h.name;
    }
}

// The page's buzz follows the sounds: none for a hop, a short one for each diamond taken, one
// long one for the death.
TEST(WebHost, PulsesForDiamondsAndTheDeathButNotForHops) {
    Host h;
    h.host->HoldWall(true);
    h.Frames(30);
    const float y = float(h.rt().screenHeight()) / 2, w = float(h.rt().screenWidth());
    int shortPulses = 0, longPulses = 0, other = 0, finger = 0;
    auto count = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            h.Frames(1);
            const int p = h.host->pulseMs();
            shortPulses += p == WebHost::kDiamondPulseMs;
            longPulses += p == WebHost::kDeathPulseMs;
            other += p != 0 && p != WebHost::kDiamondPulseMs && p != WebHost::kDeathPulseMs;
        }
    };
    auto hop = [&](bool right) {
        ++finger;
        h.host->Pointer(Kind::Down, finger, right ? w * 0.75f : w * 0.25f, y);
        h.host->Pointer(Kind::Up, finger, right ? w * 0.75f : w * 0.25f, y);
        count(30);
    };
    auto stepAt = [](const Skerrit::GameSnapshot& s, float dx) {
        return std::any_of(s.platforms.begin(), s.platforms.end(),
                           [&](const auto& p) { return std::fabs(p.position.x - (s.player->x + dx)) < 0.3f; });
    };
    const int diamondsBefore = h.host->world().Snapshot().game.diamonds;
    for (int i = 0; i < 12; ++i) {
        const auto s = h.host->world().Snapshot().game;
        hop(!stepAt(s, 3));
        ASSERT_FALSE(h.host->world().Snapshot().game.gameOver);
    }
    EXPECT_EQ(longPulses, 0);
    const auto s = h.host->world().Snapshot().game;
    ASSERT_TRUE(!stepAt(s, 3) || !stepAt(s, 6)) << "a gap within reach";
    hop(stepAt(s, 3));  // into the gap
    count(120);
    EXPECT_TRUE(h.host->world().Snapshot().game.gameOver);
    EXPECT_EQ(longPulses, 1);
    EXPECT_EQ(shortPulses, h.host->world().Snapshot().game.diamonds - diamondsBefore);
    EXPECT_EQ(other, 0);
}
