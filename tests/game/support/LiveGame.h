// The real game scene in a headless world, with a recorder of every event raise.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/level/PlatformLogic.h"
#include "game/player/PlayerManager.h"
#include "game/scene/GameScene.h"

namespace SkerritTest {

// One event raise as it was heard. Raises within the same frame share a frame number, so their
// order is told by their place in the recorder's list.
struct Raise {
    long long frame;
    std::string name;
    std::vector<double> args;
};

// Holds the runtime by reference and sits in its observer slot from construction to destruction,
// so the runtime must outlive it.
class EventRecorder : public Corvala::Engine::IEventObserver {
public:
    explicit EventRecorder(Corvala::Engine::Runtime& rt) : rt_(rt) { rt_.SetEventObserver(this); }
    ~EventRecorder() override {
        // Clears the slot only while it is still this recorder's, so an observer set later is not
        // detached.
        if (rt_.eventObserver() == this) rt_.SetEventObserver(nullptr);
    }
    void OnRaise(const char* name, std::initializer_list<Corvala::Engine::EventArg> args) override {
        Raise r{rt_.time().frameCount, name, {}};
        // Both kinds widen to double without rounding, but a float keeps its float value: an
        // argument of 0.1f equals double(0.1f), not 0.1.
        for (auto& a : args) r.args.push_back(a.isInt ? double(a.i) : double(a.f));
        raises.push_back(std::move(r));
    }
    std::vector<Raise> raises;
    int Count(const std::string& n) const {
        int c = 0;
        for (auto& r : raises) c += r.name == n;
        return c;
    }
    // A copy: the list grows while the test goes on.
    std::optional<Raise> First(const std::string& n) const {
        for (auto& r : raises)
            if (r.name == n) return r;
        return std::nullopt;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& r : raises) out.push_back(r.name);
        return out;
    }

private:
    Corvala::Engine::Runtime& rt_;
};

struct LiveGame {
    // Declared before the recorder, so it is built first and destroyed last, and the recorder can
    // still reach the runtime when it detaches.
    Corvala::Skerrit::App::HeadlessHost world;
    EventRecorder events{world.runtime()};
    // Not owned, and looked up once in the constructor: a scene load after that does not refresh
    // these three.
    Corvala::Skerrit::GameManager* gm = nullptr;
    Corvala::Skerrit::PlayerManager* player = nullptr;
    Corvala::Skerrit::ContinuousMove* wall = nullptr;

    explicit LiveGame(Corvala::Skerrit::App::HeadlessHost::Options o = {})
        : world(std::move(o)), events(world.runtime()) {
        Corvala::Engine::Log::SetEcho(false);
        // The recorder is already attached here, so raises during the load are recorded too.
        world.Load(Corvala::Skerrit::BuildGameScene);
        gm = world.scene().FindFirst<Corvala::Skerrit::GameManager>();
        player = world.scene().FindFirst<Corvala::Skerrit::PlayerManager>();
        wall = world.scene().FindFirst<Corvala::Skerrit::ContinuousMove>();
    }
    ~LiveGame() { Corvala::Engine::Log::SetEcho(true); }

    Corvala::Engine::Vec3 pos() const { return player->transform()->position(); }
    // The active platform whose position is (x, y), if any.
    Corvala::Skerrit::PlatformLogic* PlatformAt(float x, float y) const {
        for (auto& r : gm->obstacleRectangleList) {
            auto* p = r.get();
            if (!p || !p->object()->activeInTree()) continue;
            auto q = p->transform()->position();
            // Exact float comparison: pass coordinates computed as the game computes them, not
            // rounded ones.
            if (q.x == x && q.y == y) return p;
        }
        return nullptr;
    }
    // Counts over the whole audio record, so to judge one action compare the count before and
    // after it.
    int OneShots(const std::string& clip) {
        int n = 0;
        for (auto& e : world.audio().Record()) n += e.what == "oneshot" && e.clip == clip;
        return n;
    }
};

}  // namespace SkerritTest
