/*
 * Turns a replay's bytes into a Replay, and takes the state that a scene's end is compared with.
 * ParseReplay unpacks a deflated file, checks the magic and the format, then leads one Reader
 * through the scenes in file order. The Reader carries the position, the first error and the
 * running totals from scene to scene, and its reading methods return false on failure, which
 * callers pass straight up. A failure anywhere drops the whole replay, so callers never see half
 * of one.
 */
#include "app/core/ReplayFormat.h"

#include <cmath>
#include <cstring>
#include <map>

#include "app/core/Cli.h"
#include "app/core/ReplayBytes.h"
#include "app/core/ReplayCompression.h"
#include "app/core/World.h"
#include "engine/core/Runtime.h"
#include "engine/store/AtomicFile.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

using namespace ReplayBytes;

namespace {

// FNV-1a over the store's entries in key order.
uint64_t StoreHash(const std::map<std::string, Engine::SettingsValue>& entries) {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    };
    for (const auto& [key, value] : entries) {
        // The zero marks where a key or a text ends, so bytes cannot move from one entry's text
        // into the next entry's key and leave the hash the same.
        mix(key.data(), key.size() + 1);  // with its terminating zero
        if (const int* i = std::get_if<int>(&value)) {
            // The type letter keeps a number apart from a text of the same bytes: on a
            // little-endian machine the int 4407873 lies in memory as A, B, C and a zero, just
            // like the text ABC.
            mix("i", 1);
            mix(i, sizeof *i);
        } else {
            const std::string& s = std::get<std::string>(value);
            mix("t", 1);
            mix(s.data(), s.size() + 1);
        }
    }
    return h;
}

// Reads a file's bytes, saying whether it ran out (truncated) or held nonsense (damaged).
struct Reader {
    // A reference, so the bytes must outlive the Reader. pos never passes b.size(), or the
    // subtraction in left() would wrap.
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    std::string error;

    // Short and Bad keep the first reason given and return false, so a check can fail with a
    // single return.
    bool Short() {
        if (error.empty()) error = "the replay is truncated";
        return false;
    }
    bool Bad(const std::string& why) {
        if (error.empty()) error = "the replay is damaged (" + why + ")";
        return false;
    }
    size_t left() const { return b.size() - pos; }
    bool U8(uint8_t& v) {
        if (pos >= b.size()) return Short();
        v = b[pos++];
        return true;
    }
    // Seven bits a byte, lowest first, the top bit saying that more follow: 0xac 0x02 is 44 + (2
    // << 7) = 300. Shifts run from 0 to 63, so a number takes at most ten bytes.
    bool Var(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte;
            if (!U8(byte)) return false;
            v |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return Bad("a number too long");
    }
    // raw is compared with hi while still unsigned, so a huge value is refused before the cast
    // could make it negative. hi itself must not be negative.
    bool Int(int& v, long long lo, long long hi, const char* what) {
        uint64_t raw;
        if (!Var(raw)) return false;
        if (raw > uint64_t(hi) || (long long)raw < lo) return Bad(std::string("bad ") + what);
        v = int(raw);
        return true;
    }
    // A fixed-width number, least significant byte first.
    template <class T>
    bool Fixed(T& v) {
        if (left() < sizeof(T)) {
            pos = b.size();
            return Short();
        }
        // Each byte is widened to T before its shift, as T must hold the result: 01 02 00 00 gives
        // 0x0201, 513. Assembling by shifts gives the same number whatever the machine's byte
        // order.
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= T(b[pos++]) << (8 * i);
        return true;
    }
    bool U32(uint32_t& v) { return Fixed(v); }
    bool U64(uint64_t& v) { return Fixed(v); }
    bool Float(float& f) {
        uint32_t bits;
        if (!U32(bits)) return false;
        f = BitCast<float>(bits);
        // Refusing NaN here matters later: it is neither below nor above any limit, so the range
        // checks in Start would let it through.
        return std::isfinite(f) || Bad("a number that is not finite");
    }
    bool Double(double& d) {
        uint64_t bits;
        if (!U64(bits)) return false;
        d = BitCast<double>(bits);
        return std::isfinite(d) || Bad("a number that is not finite");
    }
    // Reads a count and holds it against the bytes left, before any caller loops on it. With 12
    // bytes left and 3 for each item, 4 passes and 5 is damage; with nothing left, any count but 0
    // is a truncated file.
    bool Count(uint64_t& n, size_t minBytesEach) {
        if (!Var(n)) return false;
        // Each item takes at least a byte: a count beyond what is left is never met.
        if (n > left() / minBytesEach) return left() == 0 && n > 0 ? Short() : Bad("a count beyond the file");
        return true;
    }
    bool Text(std::string& s) {
        uint64_t n;
        if (!Var(n)) return false;
        // The length is in bytes and is checked before the copy, so a damaged one cannot ask for
        // more memory than the file has bytes.
        if (n > left()) {
            pos = b.size();
            return Short();
        }
        s.assign(reinterpret_cast<const char*>(b.data() + pos), size_t(n));
        pos += size_t(n);
        return Engine::IsValidUtf8(s) || Bad("text that is not UTF-8");
    }
    bool Id(int& id) {
        uint64_t raw;
        if (!Var(raw)) return false;
        // Small ids of either sign take one byte: raw 4 is 2 and raw 3 is -2. The range is checked
        // in 64 bits, before narrowing to int.
        int64_t v = UnZigZag(raw);
        if (v < INT32_MIN || v > INT32_MAX) return Bad("a pointer id out of range");
        id = int(v);
        return true;
    }
    bool Size(int& w, int& h) {
        return Int(w, 1, kMaxScreenSide, "screen size") && Int(h, 1, kMaxScreenSide, "screen size");
    }
    bool Fill(Engine::Ads::Fill& f) {
        uint8_t v;
        if (!U8(v)) return false;
        if (v > uint8_t(Engine::Ads::Fill::Fail)) return Bad("an unknown ad fill");
        f = Engine::Ads::Fill(v);
        return true;
    }
    // Each pointer event read updates this, whether its place was written out or repeated.
    Engine::Vec2 lastAt{0, 0};  // of the scene's last pointer event
    bool Event(ReplayEvent& e) {
        uint8_t kind;
        if (!U8(kind)) return false;
        // The top bit is taken off before the kind is checked: 0x81 is a Move (1) at the place of
        // the last pointer event, with only an id following.
        const bool samePlace = kind & kSamePlace;
        kind &= uint8_t(~kSamePlace);
        // This check and the one below go by the order of ReplayEvent::Kind: Quit has to stay the
        // last, and Down, Move and Up the first three.
        if (kind > ReplayEvent::Quit) return Bad("an unknown event");
        if (samePlace && kind > ReplayEvent::Up) return Bad("a place for an event that has none");
        e = {};
        e.kind = ReplayEvent::Kind(kind);
        switch (e.kind) {
            case ReplayEvent::Down:
            case ReplayEvent::Move:
            case ReplayEvent::Up:
                if (!Id(e.id)) return false;
                if (samePlace) {
                    e.x = lastAt.x;
                    e.y = lastAt.y;
                } else if (!Float(e.x) || !Float(e.y)) {
                    return false;
                }
                lastAt = {e.x, e.y};
                return true;
            case ReplayEvent::AdFill: return Fill(e.fill);
            case ReplayEvent::Resize: return Size(e.width, e.height);
            default: return true;
        }
    }
    // Never reset between scenes, as one Reader reads them all; many scenes that each keep within
    // their own limit still meet the file's.
    long long events = 0, storeEntries = 0;  // in the whole file so far
    bool Events(uint64_t n, std::vector<ReplayEvent>& out) {
        // n is limited before it is added to events, so the sum cannot overflow.
        if (n > kMaxFrameEvents) return Bad("more events before a frame than any host gives");
        events += (long long)n;
        if (events > kMaxReplayEvents) return Bad("more events than any run");
        for (uint64_t i = 0; i < n; ++i) {
            ReplayEvent e;
            if (!Event(e)) return false;
            out.push_back(e);
        }
        return true;
    }

    // Reads the fields in the order they lie in the file, which is the format itself: moving one
    // here would misread every existing replay.
    bool Start(ReplaySceneStart& s) {
        uint64_t seed, frame, n;
        uint8_t flags;
        if (!Text(s.gameVersion) || !Var(seed) || !U64(s.randomState) || !U64(s.randomIncrement) || !Var(frame) ||
            !Double(s.gameTime) || !Double(s.realTime) || !Float(s.gameDelta) || !Float(s.realDelta) ||
            !Float(s.timeScale) || !Size(s.width, s.height) || !Fill(s.fill) || !U8(flags))
            return false;
        if (frame > uint64_t(kMaxReplayFrames) * 100) return Bad("a frame count out of range");
        // What a clock can read after real play: never less than nothing, a time scale the
        // game sets (0 or 1), the step before capped by the runtime.
        if (s.gameTime < 0 || s.gameTime > kMaxReplayClock || s.realTime < 0 || s.realTime > kMaxReplayClock)
            return Bad("a clock out of range");
        // The delta limits of 1000 are in seconds, as is the step that MicrosOf converts.
        if (s.timeScale < 0 || s.timeScale > 100 || s.gameDelta < 0 || s.gameDelta > 1000 || s.realDelta < 0 ||
            s.realDelta > 1000)
            return Bad("a time step out of range");
        s.seed = seed;
        s.frame = (long long)frame;
        // Bit 0 holds the wall, and bit 1 is set when the store does not open: flags of 2 give
        // holdWall false and storeOpens false. Other bits are ignored.
        s.holdWall = flags & 1;
        s.storeOpens = !(flags & 2);
        // An entry takes at least 3 bytes: a key's length, a type and a value of one byte or more.
        if (!Count(n, 3)) return false;
        if (n > kMaxSceneStoreEntries) return Bad("more saved entries than the game keeps");
        storeEntries += (long long)n;
        if (storeEntries > kMaxReplayStoreEntries) return Bad("more saved entries than any run");
        for (uint64_t i = 0; i < n; ++i) {
            std::string key;
            uint8_t type;
            if (!Text(key) || !U8(type)) return false;
            if (type == 0) {
                uint64_t raw;
                if (!Var(raw)) return false;
                int64_t v = UnZigZag(raw);
                if (v < INT32_MIN || v > INT32_MAX) return Bad("a stored number out of range");
                s.store.emplace_back(std::move(key), int(v));
            } else if (type == 1) {
                std::string text;
                if (!Text(text)) return false;
                s.store.emplace_back(std::move(key), std::move(text));
            } else {
                return Bad("an unknown stored value");
            }
        }
        // A pointer event written in full takes at least 10 bytes: the kind, an id and two floats.
        if (!Count(n, 10)) return false;
        if (n > kMaxFrameEvents) return Bad("more waiting events than any host gives");
        for (uint64_t i = 0; i < n; ++i) {
            ReplayEvent e;
            if (!Event(e)) return false;
            if (e.kind > ReplayEvent::Up) return Bad("a waiting event that is not a pointer's");
            // The kind is carried over by its number, so Engine::PointerEvent::Kind must number
            // Down, Move and Up as ReplayEvent does.
            s.queued.push_back({Engine::PointerEvent::Kind(e.kind), e.id, {e.x, e.y}});
        }
        // A finger also takes at least 10 bytes: an id, two floats and a phase.
        if (!Count(n, 10)) return false;
        if (n > uint64_t(Engine::InputState::kMaxFingers)) return Bad("more fingers held than a screen takes");
        for (uint64_t i = 0; i < n; ++i) {
            Engine::Touch t;
            uint8_t phase;
            if (!Id(t.id) || !Float(t.position.x) || !Float(t.position.y) || !U8(phase)) return false;
            if (phase > uint8_t(Engine::TouchPhase::Canceled)) return Bad("an unknown touch phase");
            t.phase = Engine::TouchPhase(phase);
            s.touches.push_back(t);
        }
        return true;
    }

    // Reads one scene after its tag, record by record, and succeeds only at kEndTag. total is
    // ParseReplay's count of frames over the whole file, not this scene's.
    bool Scene(ReplayScene& sc, long long& total) {
        if (!Start(sc.start)) return false;
        // The waiting events that Start read have moved lastAt. The frames' events begin again
        // from 0,0, and so a recorder has to do the same.
        lastAt = {0, 0};
        // Each step is coded against the one before, and the first against 1/60 s, so records make
        // sense only when read in order from the scene's start.
        uint32_t lastDt = kFirstDtBits;
        for (;;) {
            uint8_t tag;
            if (!U8(tag)) return false;
            if (tag < kFrameTag) {
                // A one-byte frame: after a step of 16667 microseconds, tag 0x23 is 35 - 32 = 3
                // more, a step of 16670.
                int64_t change = int64_t(tag) - kSmallStepBias;
                if (tag >= kMediumStepTag) {
                    uint8_t low;
                    if (!U8(low)) return false;
                    // The tag's low five bits are the high part: 0x51 0x05 is 0x1105, 4357, and
                    // less 4096 the step grows by 261 microseconds.
                    change = int64_t((tag - kMediumStepTag) << 8 | low) - kMediumStepBias;
                }
                // change is within +-4096 and the last step's microseconds within 10^9: no overflow.
                const int64_t us = MicrosOf(lastDt) + change;
                if (us < 0) return Bad("a negative time step");
                // The rounded float is kept as the last step, not the microseconds, so that the
                // next change starts from the very value the game is given.
                lastDt = BitCast<uint32_t>(FromMicros(us));
                sc.frames.push_back({BitCast<float>(lastDt), 1, uint32_t(sc.events.size()), 0});
                ++total;
            } else if (tag < kRunTag) {
                ReplayFrame f;
                // The tag's bits say what follows. 0x7a is 0x60 + 0x10 + 0x08 + 2: a changed step
                // in microseconds, then two events. Without kFrameDtChanged the last step's exact
                // bits are used again.
                if (tag & kFrameDtChanged) {
                    uint64_t raw;
                    if (!Var(raw)) return false;
                    // Each change is bounded before it is added: a sum of two wild numbers
                    // could overflow.
                    const int64_t change = UnZigZag(raw);
                    if (tag & kFrameMicros) {
                        constexpr int64_t kMostMicros = 1'000'000'000;
                        if (change < -kMostMicros || change > kMostMicros) return Bad("a time step out of range");
                        const int64_t us = MicrosOf(lastDt) + change;
                        if (us < 0 || us > kMostMicros) return Bad("a time step out of range");
                        lastDt = BitCast<uint32_t>(FromMicros(us));
                    } else {
                        constexpr int64_t kBits = int64_t(UINT32_MAX);
                        if (change < -kBits || change > kBits) return Bad("a time step out of range");
                        // Here the change is between the two floats' bit patterns taken as whole
                        // numbers, which can reach any float. That includes infinities, NaN and
                        // negative numbers, hence the checks on f.dt below.
                        const int64_t bits = int64_t(lastDt) + change;
                        if (bits < 0 || bits > kBits) return Bad("a time step out of range");
                        lastDt = uint32_t(bits);
                    }
                }
                f.dt = BitCast<float>(lastDt);
                if (!std::isfinite(f.dt)) return Bad("a time step that is not finite");
                if (f.dt < 0) return Bad("a negative time step");
                uint64_t n = tag & kFrameCountMask;
                // Counts of 0 to 6 fit in the tag. A 7 means that the count is the next number,
                // which may itself be small.
                if (n == kFrameCountMask && !Count(n, 1)) return false;
                // Taken before Events appends, so that it is the index of this frame's first event
                // in the scene's shared list.
                f.firstEvent = uint32_t(sc.events.size());
                f.eventCount = uint32_t(n);
                if (!Events(n, sc.events)) return false;
                sc.frames.push_back(f);
                ++total;
            } else if (tag == kRunTag) {
                uint64_t n;
                if (!Var(n)) return false;
                if (n == 0 || n > uint64_t(kMaxReplayFrames)) return Bad("a bad run of frames");
                ReplayFrame f;
                f.dt = BitCast<float>(lastDt);
                // One ReplayFrame stands for the whole run, so ten million equal frames cost a few
                // bytes and not a list of that length. Such a run has no events, and eventCount
                // stays 0.
                f.repeat = uint32_t(n);
                f.firstEvent = uint32_t(sc.events.size());
                sc.frames.push_back(f);
                total += (long long)n;
            } else if (tag == kTrailingTag) {
                uint64_t n;
                if (!Count(n, 1)) return false;
                sc.trailingFirst = uint32_t(sc.events.size());
                sc.trailingCount = uint32_t(n);
                if (!Events(n, sc.events)) return false;
                // Nothing but the end may follow, which keeps these events last in sc.events. If
                // the file stops here, the next U8 calls it truncated instead.
                if (pos < b.size() && b[pos] != kEndTag)
                    return Bad("events after the last frame not followed by the end");
            } else if (tag == kEndTag) {
                uint64_t frame;
                if (!Var(frame) || !U64(sc.end.randomState) || !U64(sc.end.randomIncrement) || !U64(sc.end.storeHash))
                    return false;
                // The start allows 100 times kMaxReplayFrames and the file's frames add at most
                // one more, hence 101.
                if (frame > uint64_t(kMaxReplayFrames) * 101) return Bad("a frame count out of range");
                sc.end.frame = (long long)frame;
                return true;
            } else {
                return Bad("an unknown record");
            }
            // Looked at after each record: a run adds at most kMaxReplayFrames to a total already
            // within it, so the sum stays far from overflow.
            if (total > kMaxReplayFrames) return Bad("more frames than any run");
        }
    }
};

}  // namespace

long long ReplayScene::frameCount() const {
    long long n = 0;
    // A run counts for all its frames: steps with repeats of 1, 100 and 1 make 102.
    for (const ReplayFrame& f : frames) n += f.repeat;
    return n;
}

long long Replay::frameCount() const {
    long long n = 0;
    for (const ReplayScene& s : scenes) n += s.frameCount();
    return n;
}

// Five bytes for format 1: the four of kMagic, then 0x01.
std::vector<uint8_t> ReplayFileHeader() {
    std::vector<uint8_t> o(kMagic, kMagic + 4);
    PutVar(o, kReplayFormat);
    return o;
}

std::optional<Replay> ParseReplay(const std::vector<uint8_t>& bytes, std::string& error) {
    // The page hands over what it unpacked itself: the file's own cap holds for it too.
    if (bytes.size() > kMaxReplayBytes) {
        error = "the replay is larger than any run";
        return std::nullopt;
    }
    // A plain file cannot be taken for a packed one: it starts with S, 0x53, whose low four bits
    // are 3 and not 8.
    if (LooksDeflated(bytes)) {
        std::optional<std::vector<uint8_t>> plain = InflateReplay(bytes, error);
        if (!plain) return std::nullopt;
        // Only one layer of packing is taken, so the call below goes no deeper than once.
        if (LooksDeflated(*plain)) {
            error = "not a replay file";
            return std::nullopt;
        }
        return ParseReplay(*plain, error);
    }
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = bytes.empty() ? "the replay is empty" : "not a replay file";
        return std::nullopt;
    }
    Reader r{bytes, 4};
    uint64_t format;
    Replay replay;
    if (r.Var(format)) {
        // A newer format is refused before any scene is read, since its records may mean something
        // else; the user learns that the game is too old, not that the file is damaged.
        if (format > uint64_t(kReplayFormat)) {
            error = "the replay is of format " + std::to_string(format) + ", newer than this game reads (" +
                    std::to_string(kReplayFormat) + ")";
            return std::nullopt;
        }
        if (format == 0) r.Bad("format 0");
        replay.format = int(format);
    }
    long long total = 0;
    // Ending exactly after a scene's end is the one good way out. If the format could not be read,
    // the error is already set and the loop is skipped.
    while (r.error.empty() && r.pos < bytes.size()) {
        uint8_t tag = 0;
        if (!r.U8(tag)) break;
        if (tag != kSceneTag) {
            r.Bad("a record outside a scene");
            break;
        }
        replay.scenes.emplace_back();
        if (!r.Scene(replay.scenes.back(), total)) break;
    }
    if (r.error.empty() && replay.scenes.empty()) r.error = "the replay holds no scene";
    if (!r.error.empty()) {
        error = r.error;
        return std::nullopt;
    }
    return replay;
}

std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error) {
    std::string why;
    std::optional<std::string> text = Engine::ReadWholeFile(path, kMaxReplayBytes, why);
    if (!text) {
        error =
            "cannot read replay " + Engine::EscapedLine(path, 120) + " (" + (why.empty() ? "no such file" : why) + ")";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(text->begin(), text->end());
    std::optional<Replay> replay = ParseReplay(bytes, error);
    if (!replay) error = Engine::EscapedLine(path, 120) + ": " + error;
    return replay;
}

// The values follow the order of ReplayCheck's fields. A scene's end read from a file and one
// taken from the world are equal only if the frames, both random numbers and the store's hash all
// agree.
ReplayCheck CheckWorld(World& world) {
    Engine::Runtime& rt = world.runtime();
    return {rt.time().frameCount, rt.random().state(), rt.random().increment(), StoreHash(world.store().Entries())};
}

}  // namespace Corvala::Skerrit::App
