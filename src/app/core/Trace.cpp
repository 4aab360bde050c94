#include "app/core/Trace.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "game/core/SettingsKeys.h"
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/level/DiamondLogic.h"
#include "game/level/PlatformLogic.h"
#include "game/player/PlayerManager.h"

namespace Corvala::Skerrit::App {

using nlohmann::ordered_json;

double FloatForJson(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

Trace::Trace(std::FILE* out, Engine::Runtime& runtime) : out_(out), rt_(runtime) {
    previous_ = Engine::IEventObserver::current;
    Engine::IEventObserver::current = this;
    sink_ = Engine::Log::AddSink([this](Engine::LogLevel level, std::string_view text) {
        ordered_json j;
        j["frame"] = rt_.time().frameCount;
        j["time"] = FloatForJson(float(rt_.time().gameTime));
        j["log"] = Engine::LogLevelName(level);
        j["text"] = std::string(text);
        Line(j.dump());
    });
}

Trace::~Trace() {
    Engine::Log::RemoveSink(sink_);
    if (Engine::IEventObserver::current == this) Engine::IEventObserver::current = previous_;
}

void Trace::Line(const std::string& json) {
    std::fputs(json.c_str(), out_);
    std::fputc('\n', out_);
}

void Trace::OnRaise(const char* eventName, std::initializer_list<Engine::EventArg> args) {
    ordered_json j;
    j["frame"] = rt_.time().frameCount;
    j["time"] = FloatForJson(float(rt_.time().gameTime));
    j["event"] = eventName;
    j["args"] = ordered_json::array();
    for (const auto& a : args) {
        if (a.isInt)
            j["args"].push_back(a.i);
        else
            j["args"].push_back(FloatForJson(a.f));
    }
    Line(j.dump());
}

void Trace::WriteFinal() {
    Engine::Scene& scene = rt_.scene();
    ordered_json f;
    f["frame"] = rt_.time().frameCount;
    f["time"] = FloatForJson(float(rt_.time().gameTime));
    if (auto* pm = scene.FindFirst<PlayerManager>()) {
        Engine::Vec3 p = pm->transform()->position();
        f["player"] = {FloatForJson(p.x), FloatForJson(p.y)};
    } else {
        f["player"] = nullptr;
    }
    auto* gm = scene.FindFirst<GameManager>();
    f["points"] = gm ? gm->GetPoint() : 0;
    f["best"] = gm ? gm->GestBestScore() : 0;
    f["last"] = gm ? gm->GestLastScore() : 0;
    f["lives"] = gm ? gm->GetLife() : 0;
    f["diamonds"] = Engine::Prefs::ReadInt(SettingsKeys::Diamond, SettingsKeys::DiamondDefault);
    f["activePlatforms"] = gm ? gm->GetCount() : 0;
    f["countSpawn"] = gm ? gm->countSpawn : 0;
    ordered_json platforms = ordered_json::array();
    if (gm) {
        for (auto& ref : gm->obstacleRectangleList) {
            PlatformLogic* p = ref.get();
            if (!p || !p->object()->activeInTree()) continue;
            Engine::Vec3 pos = p->transform()->position();
            ordered_json e;
            e["x"] = FloatForJson(pos.x);
            e["y"] = FloatForJson(pos.y);
            e["diamond"] = p->diamond && p->diamond->object()->ownActive();
            e["best"] = p->bestScore && p->bestScore->ownActive();
            e["last"] = p->lastScore && p->lastScore->ownActive();
            platforms.push_back(e);
        }
    }
    f["platforms"] = platforms;
    auto* wall = scene.FindFirst<ContinuousMove>();
    f["wallX"] = wall ? ordered_json(FloatForJson(wall->transform()->position().x)) : ordered_json(nullptr);
    auto* cam = Engine::Camera::Main(scene);
    f["cameraHalfHeight"] = cam ? ordered_json(FloatForJson(cam->halfHeight)) : ordered_json(nullptr);
    ordered_json store = ordered_json::object();
    for (const auto& [key, value] : Engine::Prefs::Bound().Entries()) {
        if (std::holds_alternative<int>(value))
            store[key] = std::get<int>(value);
        else
            store[key] = std::get<std::string>(value);
    }
    f["store"] = store;
    ordered_json line;
    line["final"] = f;
    Line(line.dump());
}

}  // namespace Corvala::Skerrit::App
