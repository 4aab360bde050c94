// The browser build's entry: the WebHost behind a handful of exported calls for the page's
// script (web/skerrit.js), and the page's services the engine calls back: localStorage for the
// saves, the console for the log, a new tab for links, the script's drawing for pictures.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/core/Replay.h"
#include "app/core/ReplayKeeper.h"
#include "app/web/KeyValueStorage.h"
#include "app/web/WebHost.h"
#include "engine/core/Log.h"
#include "game/port/GamePort.h"

// Stored texts cross with their length, either way: a NUL inside one is a character like any
// other (a damaged save is set aside whole).
// clang-format off
EM_JS(int, sk_js_storage_get, (const char* key, char** value, int* length, char** error), {
    try {
        const v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return 0;
        const n = lengthBytesUTF8(v), p = _malloc(n + 1);
        stringToUTF8(v, p, n + 1);
        HEAPU32[value >> 2] = p;
        HEAP32[length >> 2] = n;
        return 1;
    } catch (e) {
        Module.skerritPage.storageFailed();
        const m = String(e && e.message || e), n = lengthBytesUTF8(m) + 1, p = _malloc(n);
        stringToUTF8(m, p, n);
        HEAPU32[error >> 2] = p;
        return -1;
    }
});
EM_JS(char*, sk_js_storage_set, (const char* key, const char* value, int length), {
    try {
        window.localStorage.setItem(UTF8ToString(key), new TextDecoder().decode(HEAPU8.subarray(value, value + length)));
        return 0;
    } catch (e) {
        Module.skerritPage.storageFailed();
        const m = String(e && e.message || e), n = lengthBytesUTF8(m) + 1, p = _malloc(n);
        stringToUTF8(m, p, n);
        return p;
    }
});
EM_JS(void, sk_js_storage_remove, (const char* key), {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});
EM_JS(void, sk_js_log, (int level, const char* text), {
    const t = UTF8ToString(text);
    if (level >= 2) console.error(t); else if (level == 1) console.warn(t); else console.info(t);
});
EM_JS(int, sk_js_open_link, (const char* url), {
    return Module.skerritPage.openLink(UTF8ToString(url)) ? 1 : 0;
});
EM_JS(void, sk_js_upload, (int id, int w, int h, const uint8_t* rgba), {
    Module.skerritPage.upload(id, w, h, HEAPU8.subarray(rgba, rgba + w * h * 4));
});
EM_JS(void, sk_js_release, (int id), {
    Module.skerritPage.release(id);
});
EM_JS(void, sk_js_keep_replay, (const char* name, const uint8_t* data, int size), {
    Module.skerritPage.keepReplay(UTF8ToString(name), HEAPU8.slice(data, data + size));
});
// clang-format on

namespace {

using namespace Corvala;
using namespace Corvala::Skerrit::App;

std::string TakeText(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

class LocalStorage : public IKeyValueStore {
public:
    std::optional<std::string> Get(const std::string& key, std::string& error) override {
        char* value = nullptr;
        int length = 0;
        char* err = nullptr;
        int r = sk_js_storage_get(key.c_str(), &value, &length, &err);
        if (r < 0) {
            error = TakeText(err);
            return std::nullopt;
        }
        if (r == 0) return std::nullopt;
        std::string text(value, size_t(std::max(0, length)));
        std::free(value);
        return text;
    }
    bool Set(const std::string& key, const std::string& value, std::string& error) override {
        char* err = sk_js_storage_set(key.c_str(), value.data(), int(value.size()));
        if (!err) return true;
        error = TakeText(err);
        return false;
    }
    void Remove(const std::string& key) override { sk_js_storage_remove(key.c_str()); }
};

std::unique_ptr<WebHost> host;
std::string snapshot;
std::unique_ptr<ReplayRecorder> recorder;
std::unique_ptr<ReplayKeeper> keeper;
std::string replayError;

}  // namespace

extern "C" {

// `ads`: an `Engine::Ads::Fill` as a number (the page's ?ads=, from the build's AD_FILLS). The game's scene is built by
// sk_begin, a task later: two short tasks rather than one long one.
EMSCRIPTEN_KEEPALIVE int sk_start(double seed, int width, int height, int ads) {
    if (host) return 1;
    Engine::Log::SetEcho(false);
    Engine::Log::AddSink(
        [](Engine::LogLevel level, std::string_view text) { sk_js_log(int(level), std::string(text).c_str()); });
    WorldOptions o;
    o.seed = uint64_t(seed);
    o.width = width;
    o.height = height;
    // House ads fill, as in the window: the video buttons pay on a phone too.
    const auto fill = Engine::Ads::Fill(ads);
    o.ads = fill == Engine::Ads::Fill::None || fill == Engine::Ads::Fill::Fail ? fill : Engine::Ads::Fill::Fill;
    o.storage = std::make_unique<KeyValueStorage>(std::make_unique<LocalStorage>(), SettingsKey());
    host = std::make_unique<WebHost>(std::move(o));
    host->world().runtime().openLink = [](const std::string& url) { return sk_js_open_link(url.c_str()) != 0; };
    // Every scene is recorded; the last one and the best run go to the page's local storage.
    recorder = std::make_unique<ReplayRecorder>(host->world());
    keeper = std::make_unique<ReplayKeeper>(host->world(), *recorder,
                                            [](const std::string& name, const std::vector<uint8_t>& file) {
                                                sk_js_keep_replay(name.c_str(), file.data(), int(file.size()));
                                            });
    return 1;
}
EMSCRIPTEN_KEEPALIVE void sk_begin() {
    if (host && !host->playingBack()) host->Start();
}

// Plays a replay file instead of the game (saves in memory); null, or the line saying why not.
EMSCRIPTEN_KEEPALIVE const char* sk_start_replay(const uint8_t* data, int size) {
    if (host) return "already started";
    Engine::Log::SetEcho(false);
    Engine::Log::AddSink(
        [](Engine::LogLevel level, std::string_view text) { sk_js_log(int(level), std::string(text).c_str()); });
    // A file within the reader's bounds can still ask for more memory than the browser gives:
    // refused with a line that says so, not a crash.
    try {
        std::optional<Replay> replay = ParseReplay(std::vector<uint8_t>(data, data + std::max(0, size)), replayError);
        if (!replay) return replayError.c_str();
        host = std::make_unique<WebHost>(ReplayPlayer::OptionsFor(*replay));
        host->world().runtime().openLink = [](const std::string&) { return true; };  // a replay opens no page
        host->StartPlayback(std::move(*replay));
    } catch (const std::bad_alloc&) {
        host.reset();
        replayError = "it needs more memory than this browser gives the page";
        return replayError.c_str();
    }
    return nullptr;
}
EMSCRIPTEN_KEEPALIVE void sk_playback_speed(float speed) {
    if (host) host->SetPlaybackSpeed(speed);
}
EMSCRIPTEN_KEEPALIVE const char* sk_playback_state() { return host ? host->playbackState().c_str() : ""; }
EMSCRIPTEN_KEEPALIVE int sk_window_width() { return host ? host->world().windowWidth() : 0; }
EMSCRIPTEN_KEEPALIVE int sk_window_height() { return host ? host->world().windowHeight() : 0; }

// Steps one frame and hands the pictures over; returns the number of rows to draw.
EMSCRIPTEN_KEEPALIVE int sk_frame(double nowMs, int audioQueued) {
    if (!host) return 0;
    host->Frame(nowMs, audioQueued);
    const WebDrawEncoder& d = host->draw();
    for (int id : d.releases()) sk_js_release(id);
    for (const auto& u : d.uploads()) sk_js_upload(u.id, u.image->width, u.image->height, u.image->rgba.data());
    return d.count();
}

EMSCRIPTEN_KEEPALIVE const float* sk_rows() { return host ? host->draw().rows().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE const char* sk_text(int i) {
    if (!host || i < 0 || i >= int(host->draw().texts().size())) return "";
    return host->draw().texts()[size_t(i)]->c_str();
}
EMSCRIPTEN_KEEPALIVE uint32_t sk_clear_rgb() { return host ? host->draw().clearRgb() : 0; }
// 1 when this frame shows the picture the page drew last: the page leaves the canvas as it is.
EMSCRIPTEN_KEEPALIVE int sk_same_picture() { return host && host->draw().samePicture() ? 1 : 0; }
// A press on the host's "share" (a new best's game over) or "play" (a replay's end) since the
// last call: 1 once, then 0.
EMSCRIPTEN_KEEPALIVE int sk_take_share() { return host && host->TakeShare() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int sk_take_play() { return host && host->TakePlay() ? 1 : 0; }
// Where those two show now, for checks: {"share":[x,y,w,h] or null,"play":...}, canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* sk_offers() {
    auto rect = [](const std::optional<Corvala::Engine::Rect2>& r) {
        if (!r) return std::string("null");
        const Corvala::Engine::Vec2 s = r->size();
        return "[" + std::to_string(r->min.x) + "," + std::to_string(r->min.y) + "," + std::to_string(s.x) + "," +
               std::to_string(s.y) + "]";
    };
    snapshot = host ? "{\"share\":" + rect(host->shareRect()) + ",\"play\":" + rect(host->playRect()) + "}" : "null";
    return snapshot.c_str();
}
// The focused button, for checks: {"name":..., "rect":[x,y,w,h]} in canvas pixels, or null.
EMSCRIPTEN_KEEPALIVE const char* sk_focus() {
    const std::optional<Corvala::Skerrit::App::UiItem> item = host ? host->focused() : std::nullopt;
    if (!item) return "null";
    const Corvala::Engine::Vec2 s = item->rect.size();
    // The scene's own names: letters and digits, nothing to escape.
    snapshot = "{\"name\":\"" + item->name + "\",\"rect\":[" + std::to_string(item->rect.min.x) + "," +
               std::to_string(item->rect.min.y) + "," + std::to_string(s.x) + "," + std::to_string(s.y) + "]}";
    return snapshot.c_str();
}
// The buzz the last frame asks for, in milliseconds; 0 for none.
EMSCRIPTEN_KEEPALIVE int sk_pulse_ms() { return host ? host->pulseMs() : 0; }
EMSCRIPTEN_KEEPALIVE const int16_t* sk_audio() { return host ? host->audio().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int sk_audio_frames() { return host ? int(host->audio().size() / 2) : 0; }

EMSCRIPTEN_KEEPALIVE void sk_pointer(int kind, int id, float x, float y) {
    if (host && kind >= 0 && kind <= 3) host->Pointer(WebHost::PointerKind(kind), id, x, y);
}
EMSCRIPTEN_KEEPALIVE void sk_resize(int width, int height) {
    if (host) host->Resize(width, height);
}
// `key`: a HostKey's number (what each does is the game's, shared with the window).
EMSCRIPTEN_KEEPALIVE void sk_key(int key, int down, int repeat) {
    if (host && key >= 1 && key <= int(HostKey::Space)) host->Key(HostKey(key), down != 0, repeat != 0);
}
// `button`: a PadButton's number; the pad that plays went away.
EMSCRIPTEN_KEEPALIVE void sk_pad(int button, int down) {
    if (host && button >= 1 && button <= int(PadButton::Right)) host->Pad(PadButton(button), down != 0);
}
EMSCRIPTEN_KEEPALIVE void sk_pad_gone() {
    if (host) host->PadGone();
}
// The last frame's rumble: how long (0 for none) and how strong (0 to 1).
EMSCRIPTEN_KEEPALIVE int sk_rumble_ms() { return host ? host->rumble().ms : 0; }
EMSCRIPTEN_KEEPALIVE float sk_rumble_strength() { return host ? host->rumble().strength : 0; }
EMSCRIPTEN_KEEPALIVE void sk_drawing_lost(int lost) {
    if (host) host->SetDrawingLost(lost != 0);
}
// The time since the last frame is not a frame: the page held its frames (while it checked for
// a new build).
EMSCRIPTEN_KEEPALIVE void sk_time_away() {
    if (host) host->TimeAway();
}
EMSCRIPTEN_KEEPALIVE void sk_sideways(int sideways) {
    if (host) host->SetSideways(sideways != 0);
}
EMSCRIPTEN_KEEPALIVE int sk_paused() { return host && host->paused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int sk_idle() { return host && host->Idle() ? 1 : 0; }
// The pictures, drawn ahead one a call: the first sk_opening_art() before sk_start (the
// opening shows them), the rest after the first frame. Returns 0 past the last.
EMSCRIPTEN_KEEPALIVE int sk_opening_art() { return int(Corvala::Skerrit::GamePort::OpeningArt()); }
EMSCRIPTEN_KEEPALIVE int sk_prepare_art(int index) {
    return index >= 0 && Corvala::Skerrit::GamePort::PrepareArt(size_t(index)) ? 1 : 0;
}
// A piece of the music; returns 1 once it is made.
EMSCRIPTEN_KEEPALIVE int sk_prepare_sounds() { return !host || host->PrepareSounds() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void sk_hidden(int hidden) {
    if (host) host->SetHidden(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void sk_flush() {
    if (host) host->Flush();
    if (keeper) keeper->KeepNow();  // the page may not come back
}
EMSCRIPTEN_KEEPALIVE void sk_hold_wall(int hold) {
    if (host) host->HoldWall(hold != 0);
}
EMSCRIPTEN_KEEPALIVE void sk_pictures_lost() {
    if (host) host->draw().Forget();
}
EMSCRIPTEN_KEEPALIVE const char* sk_snapshot() {
    snapshot = host ? host->SnapshotJson() : "null";
    return snapshot.c_str();
}

}  // extern "C"

int main() { return 0; }
