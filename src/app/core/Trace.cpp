/*
 * Turns what a world does into lines of JSON. Trace hooks itself into the event observer, the log
 * and the scene-loaded callback; each of them builds a small object stamped with frame and time
 * and passes it to Line, so the lines come out in the order things happen. SnapshotJson turns a
 * whole world state into one object, which WriteFinal wraps as a last line. Floats go through
 * FloatForJson on their way, to keep the text short.
 */
#include "app/core/Trace.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace Corvala::Skerrit::App {

using nlohmann::ordered_json;

// Goes through text because widening a float directly exposes its rounding: 0.1f as a double
// prints as 0.10000000149011612, while the text "0.1" read back as a double prints as 0.1.
double FloatForJson(float f) {
    char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // This libc++ (the browser build's) has no floating-point to_chars: take the fewest
    // significant digits that read back as the same float.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
#else
    // to_chars writes no terminator, and strtod below needs one; the shortest text of a float
    // leaves room for it in 32 bytes.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
#endif
    return std::strtod(buf, nullptr);
}

namespace {

// Two numbers in braces become a JSON array, [x, y].
ordered_json Point(Engine::Vec2 p) { return {FloatForJson(p.x), FloatForJson(p.y)}; }

// An absent value becomes null rather than a missing key, so readers find the same keys in each
// snapshot.
template <class T, class F>
ordered_json OrNull(const std::optional<T>& v, F f) {
    return v ? ordered_json(f(*v)) : ordered_json(nullptr);
}

}  // namespace

// Takes over the world's single observer slot and its scene-loaded callback, saving what was
// there. The old callback is still called, before the line is written; the old observer gets
// nothing from OnRaise and is only put back at the end.
Trace::Trace(std::FILE* out, World& world) : out_(out), world_(world) {
    Engine::Runtime& rt = world_.runtime();
    previous_ = rt.eventObserver();
    rt.SetEventObserver(this);
    sink_ = Engine::Log::AddSink([this](Engine::LogLevel level, std::string_view text) {
        const auto& t = world_.runtime().time();
        ordered_json j;
        j["frame"] = t.frameCount;
        j["time"] = FloatForJson(float(t.gameTime));
        j["log"] = Engine::LogLevelName(level);
        j["text"] = std::string(text);
        Line(j.dump());
    });
    previousSceneLoaded_ = std::move(world_.sceneLoaded);
    world_.sceneLoaded = [this](int count) {
        if (previousSceneLoaded_) previousSceneLoaded_(count);
        const auto& t = world_.runtime().time();
        ordered_json j;
        j["frame"] = t.frameCount;
        j["time"] = FloatForJson(float(t.gameTime));
        j["scene"] = "loaded";
        j["count"] = count;
        Line(j.dump());
    };
}

// The world must still be alive here. The observer is restored only if it is still this one, but
// the scene callback is restored regardless, so anything chained onto it later has to be undone
// first.
Trace::~Trace() {
    Engine::Log::RemoveSink(sink_);
    world_.sceneLoaded = std::move(previousSceneLoaded_);
    if (world_.runtime().eventObserver() == this) world_.runtime().SetEventObserver(previous_);
}

void Trace::Line(const std::string& json) {
    std::fputs(json.c_str(), out_);
    std::fputc('\n', out_);
}

// Integer arguments stay JSON integers and the others are written as shortened floats, in the
// order they were raised.
void Trace::OnRaise(const char* eventName, std::initializer_list<Engine::EventArg> args) {
    const auto& t = world_.runtime().time();
    ordered_json j;
    j["frame"] = t.frameCount;
    j["time"] = FloatForJson(float(t.gameTime));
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

// ordered_json keeps keys in the order they are assigned, so moving an assignment changes the
// output text.
std::string SnapshotJson(const WorldSnapshot& s) {
    const GameSnapshot& g = s.game;
    ordered_json f;
    f["frame"] = s.frame;
    f["time"] = FloatForJson(float(s.time));
    f["player"] = OrNull(g.player, Point);
    f["points"] = g.points;
    f["best"] = g.best;
    f["last"] = g.last;
    f["lives"] = g.lives;
    f["diamonds"] = g.diamonds;
    f["activePlatforms"] = g.activePlatforms;
    f["countSpawn"] = g.countSpawn;
    f["mask"] = g.mask;
    ordered_json platforms = ordered_json::array();
    for (const auto& p : g.platforms) {
        ordered_json e;
        e["x"] = FloatForJson(p.position.x);
        e["y"] = FloatForJson(p.position.y);
        e["diamond"] = p.diamond;
        e["best"] = p.best;
        e["last"] = p.last;
        platforms.push_back(e);
    }
    f["platforms"] = platforms;
    f["wallX"] = OrNull(g.wallX, FloatForJson);
    f["cameraHalfHeight"] = OrNull(g.cameraHalfHeight, FloatForJson);
    ordered_json store = ordered_json::object();
    for (const auto& [key, value] : s.store) {
        if (std::holds_alternative<int>(value))
            store[key] = std::get<int>(value);
        else
            store[key] = std::get<std::string>(value);
    }
    f["store"] = store;
    f["camera"] = OrNull(g.camera, Point);
    f["background"] = OrNull(g.background, [](Engine::Color c) {
        return ordered_json{FloatForJson(c.r), FloatForJson(c.g), FloatForJson(c.b), FloatForJson(c.a)};
    });
    ordered_json decor = ordered_json::array();
    for (const auto& d : g.decor) {
        ordered_json e;
        e["x"] = FloatForJson(d.position.x);
        e["y"] = FloatForJson(d.position.y);
        e["scale"] = FloatForJson(d.scale);
        e["drawOrder"] = d.drawOrder;
        decor.push_back(e);
    }
    f["decor"] = decor;
    ordered_json sounds = ordered_json::array();
    for (const auto& snd : s.sounds) {
        ordered_json e;
        e["clip"] = snd.clip;
        e["voice"] = snd.voice;
        e["volume"] = FloatForJson(snd.volume);
        e["frame"] = snd.frame;
        sounds.push_back(e);
    }
    f["sounds"] = sounds;
    f["scene"] = s.scene;
    ordered_json ui = ordered_json::array();
    for (const auto& item : s.ui) {
        ordered_json e;
        e["name"] = item.name;
        const Engine::Vec2 size = item.rect.size();
        // Position and size, not two corners: a rect from (10, 20) to (110, 60) gives [10, 20,
        // 100, 40].
        e["rect"] = {FloatForJson(item.rect.min.x), FloatForJson(item.rect.min.y), FloatForJson(size.x),
                     FloatForJson(size.y)};
        e["active"] = item.active;
        e["clickable"] = item.clickable;
        e["opacity"] = FloatForJson(item.opacity);
        // Items without a label have no "text" key, unlike the optional fields above, which become
        // null.
        if (item.text) e["text"] = *item.text;
        ui.push_back(e);
    }
    f["ui"] = ui;
    ordered_json ads;
    ads["banner"] = g.ads.banner;
    ads["fullScreen"] = g.ads.fullScreen;
    ads["interstitials"] = g.ads.interstitials;
    ads["videosShown"] = g.ads.videosShown;
    ads["videosGranted"] = g.ads.videosGranted;
    ads["dimPending"] = g.ads.dimPending;
    ads["heartPending"] = g.ads.heartPending;
    f["ads"] = ads;
    f["links"] = s.links;
    return f.dump();
}

// Joined as text because the snapshot is already JSON; dumping it as a string value would quote
// it. Taking the snapshot also uses up the sounds it lists, so a later one won't repeat them.
void Trace::WriteFinal() { Line("{\"final\":" + SnapshotJson(world_.Snapshot()) + "}"); }

}  // namespace Corvala::Skerrit::App
