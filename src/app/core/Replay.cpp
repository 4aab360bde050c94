/*
 * Records what a host feeds a world, frame by frame, into compact bytes, reads such bytes back
 * under strict limits, and plays them into a world again. The recorder collects events as they
 * arrive, ties them to the frame they precede and closes each scene with a check of the frame
 * count, the random state and the stored entries. The parser and the recorder must agree byte for
 * byte, including the starting values that steps and places are coded against. The player restores
 * the first scene's start, feeds each frame its events and compares the same check at each scene's
 * end; later scenes must follow from reloads during play. A recorder's file writer has to stay
 * alive and open until the last scene has ended.
 */
#include "app/core/Replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "app/core/Cli.h"
#include "app/core/Version.h"
#include "app/core/World.h"
#include "engine/core/Runtime.h"
#include "engine/store/AtomicFile.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/Utf8.h"

#ifdef SKERRIT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace Corvala::Skerrit::App {

namespace {

// The browser build's libc++ has no std::bit_cast.
template <class To, class From>
To BitCast(const From& from) {
    // The bytes are copied whole, so a size mismatch would read or write past one of the two; it
    // fails to compile instead.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr char kMagic[4] = {'S', 'K', 'R', 'P'};
// Opens each scene. Inside a scene the same byte (0x53) would be a medium step, so the two are
// told apart by position: this tag is looked for only after the header or an end record.
constexpr uint8_t kSceneTag = 'S';
// Frames with no events whose step is whole microseconds: 0x00-0x3f, within 32 of the last
// step; 0x40-0x5f and one more byte, within 4096 (a display's jitter).
constexpr int kSmallStepBias = 0x20;
// The tag's low five bits and the byte after it make a 13-bit number, 0 to 8191; less the bias
// below, that is a change of -4096 to 4095 microseconds.
constexpr uint8_t kMediumStepTag = 0x40;
constexpr int kMediumStepBias = 0x1000;
constexpr uint8_t kFrameTag = 0x60;  // 0x60-0x7f: any frame
constexpr uint8_t kFrameDtChanged = 0x10;
constexpr uint8_t kFrameMicros = 0x08;     // the change is in microseconds, not float bits
constexpr uint8_t kFrameCountMask = 0x07;  // 7: the count follows
constexpr uint8_t kRunTag = 0x80;
constexpr uint8_t kEndTag = 0x81;
constexpr uint8_t kTrailingTag = 0x82;
// Sits above the kinds themselves and is masked off before the kind is checked; only pointer
// events may carry it.
constexpr uint8_t kSamePlace = 0x80;  // on an event's kind: where the scene's last pointer event was
// Recorder and reader both start each scene from this step, so even the first frame can be coded
// as a change. A different value here would shift the steps of replays already recorded.
const uint32_t kFirstDtBits = BitCast<uint32_t>(1.f / 60.f);

// Hosts measure frames in whole microseconds: such a step is coded as the microseconds it
// differs by from the last, a byte or two instead of the float's bits.
int64_t MicrosOf(uint32_t bits) {
    const float dt = BitCast<float>(bits);
    // The test is false for NaN as well as for negative or huge steps, which then count as 0. What
    // is left is at most 10^9 microseconds, so sums with it stay far from overflow.
    return dt >= 0 && dt < 1000 ? std::llround(double(dt) * 1e6) : 0;
}
float FromMicros(int64_t us) { return float(double(us) / 1e6); }
// True only if the reader would rebuild exactly the same float. 1/60 rounds to 16667 microseconds,
// but 0.016667 has other bits, so it is not such a step and must be stored by its bits.
bool IsMicros(uint32_t bits) { return BitCast<uint32_t>(FromMicros(MicrosOf(bits))) == bits; }

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02. Zero
// still takes one byte, which the reader's minimum sizes count on.
void PutVar(std::vector<uint8_t>& o, uint64_t v) {
    while (v >= 0x80) {
        o.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    o.push_back(uint8_t(v));
}
// Folds the sign into the lowest bit so that small negatives stay short as well: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }
// Lowest byte first by shifting, so the file is the same whatever the machine's own byte order.
void PutU32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& o, uint64_t v) {
    for (int i = 0; i < 8; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
// The bits are stored, not a rounded value: playback has to start from exactly the recorded number
// or it drifts away from the recording.
void PutFloat(std::vector<uint8_t>& o, float f) { PutU32(o, BitCast<uint32_t>(f)); }
void PutDouble(std::vector<uint8_t>& o, double d) { PutU64(o, BitCast<uint64_t>(d)); }
void PutString(std::vector<uint8_t>& o, const std::string& s) {
    PutVar(o, s.size());
    o.insert(o.end(), s.begin(), s.end());
}
// The full form of a pointer event, its place included; the kind goes out without the same-place
// bit. Reader::Event takes the parts in this order.
void PutPointer(std::vector<uint8_t>& o, uint8_t kind, int id, Engine::Vec2 at) {
    o.push_back(kind);
    PutVar(o, ZigZag(id));
    PutFloat(o, at.x);
    PutFloat(o, at.y);
}

// FNV-1a over the store's entries in key order.
uint64_t StoreHash(const std::map<std::string, Engine::SettingsValue>& entries) {
    // The result is stored in each scene's end record and compared on playback, so the order and
    // the bytes mixed in are part of the format: a change here makes earlier recordings fail their
    // check.
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    };
    for (const auto& [key, value] : entries) {
        // The terminator marks where the key stops; without it, key "ab" with text "c" would feed
        // the same letters as key "a" with text "bc", but for the type mark between them.
        mix(key.data(), key.size() + 1);  // with its terminating zero
        if (const int* i = std::get_if<int>(&value)) {
            // The type mark keeps a number from hashing like a text that happens to have the same
            // bytes.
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

// Closes a scene. Reader::Scene reads the tag, the frame and the three fixed 8-byte numbers in
// this order.
void PutCheck(std::vector<uint8_t>& o, const ReplayCheck& c) {
    o.push_back(kEndTag);
    PutVar(o, uint64_t(c.frame));
    PutU64(o, c.randomState);
    PutU64(o, c.randomIncrement);
    PutU64(o, c.storeHash);
}

// Reads a file's bytes, saying whether it ran out (truncated) or held nonsense (damaged).
struct Reader {
    // A reference, so the bytes must outlive the reader.
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    std::string error;

    // The first error is kept, since later ones only follow from it. Returning false lets a caller
    // write "return Short();" and pass the failure up.
    bool Short() {
        if (error.empty()) error = "the replay is truncated";
        return false;
    }
    bool Bad(const std::string& why) {
        if (error.empty()) error = "the replay is damaged (" + why + ")";
        return false;
    }
    // Cannot wrap below zero: each read checks what is left before it moves pos, so pos stays at
    // or below the size.
    size_t left() const { return b.size() - pos; }
    bool U8(uint8_t& v) {
        if (pos >= b.size()) return Short();
        v = b[pos++];
        return true;
    }
    bool Var(uint64_t& v) {
        v = 0;
        // At most ten bytes, with shifts 0, 7 and so on to 63; if the tenth still says that more
        // follow, the number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte;
            if (!U8(byte)) return false;
            v |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return Bad("a number too long");
    }
    bool Int(int& v, long long lo, long long hi, const char* what) {
        uint64_t raw;
        if (!Var(raw)) return false;
        // The unsigned comparison comes first: a huge raw value is refused before it could turn
        // negative in the signed one. It needs hi to be non-negative and to fit an int.
        if (raw > uint64_t(hi) || (long long)raw < lo) return Bad(std::string("bad ") + what);
        v = int(raw);
        return true;
    }
    bool U32(uint32_t& v) {
        if (left() < 4) {
            pos = b.size();
            return Short();
        }
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(b[pos++]) << (8 * i);
        return true;
    }
    bool U64(uint64_t& v) {
        if (left() < 8) {
            pos = b.size();
            return Short();
        }
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(b[pos++]) << (8 * i);
        return true;
    }
    bool Float(float& f) {
        uint32_t bits;
        if (!U32(bits)) return false;
        f = BitCast<float>(bits);
        // NaN and infinity are refused at the door, because they would spread through clocks and
        // positions and make the range checks further on meaningless.
        return std::isfinite(f) || Bad("a number that is not finite");
    }
    bool Double(double& d) {
        uint64_t bits;
        if (!U64(bits)) return false;
        d = BitCast<double>(bits);
        return std::isfinite(d) || Bad("a number that is not finite");
    }
    // Reads a count and refuses one that the remaining bytes cannot hold, before any loop fills
    // memory for it. With 100 bytes left and 10 bytes for each item, 10 passes and 11 fails.
    // Dividing what is left avoids the overflow that multiplying a wild count could cause.
    bool Count(uint64_t& n, size_t minBytesEach) {
        if (!Var(n)) return false;
        // Each item takes at least a byte: a count beyond what is left is never met.
        if (n > left() / minBytesEach) return left() == 0 && n > 0 ? Short() : Bad("a count beyond the file");
        return true;
    }
    // The length is held against the bytes left before anything is copied, so a damaged length
    // cannot ask for a huge allocation.
    bool Text(std::string& s) {
        uint64_t n;
        if (!Var(n)) return false;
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
        // Takes Fail as the highest fill. A fill numbered above it would be refused here until
        // this bound moves.
        if (v > uint8_t(Engine::Ads::Fill::Fail)) return Bad("an unknown ad fill");
        f = Engine::Ads::Fill(v);
        return true;
    }
    Engine::Vec2 lastAt{0, 0};  // of the scene's last pointer event
    bool Event(ReplayEvent& e) {
        uint8_t kind;
        if (!U8(kind)) return false;
        const bool samePlace = kind & kSamePlace;
        kind &= uint8_t(~kSamePlace);
        // Quit is taken as the highest kind here, and the next line takes the kinds up to Up as
        // the pointer events; reordering or extending the kinds means revisiting both, and the
        // files already recorded.
        if (kind > ReplayEvent::Quit) return Bad("an unknown event");
        if (samePlace && kind > ReplayEvent::Up) return Bad("a place for an event that has none");
        e = {};
        e.kind = ReplayEvent::Kind(kind);
        switch (e.kind) {
            case ReplayEvent::Down:
            case ReplayEvent::Move:
            case ReplayEvent::Up:
                if (!Id(e.id)) return false;
                // Follows the recorder's own last place step for step. Both begin a scene's frames
                // at (0, 0), so a first touch at exactly that point may come without a place.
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
            // The other kinds are complete with their kind byte; nothing follows them.
            default: return true;
        }
    }
    long long events = 0, storeEntries = 0;  // in the whole file so far
    bool Events(uint64_t n, std::vector<ReplayEvent>& out) {
        if (n > kMaxFrameEvents) return Bad("more events before a frame than any host gives");
        // The running total spans all scenes, as one reader serves the whole file. The check per
        // frame comes first, so neither the cast nor the sum can overflow.
        events += (long long)n;
        if (events > kMaxReplayEvents) return Bad("more events than any run");
        for (uint64_t i = 0; i < n; ++i) {
            ReplayEvent e;
            if (!Event(e)) return false;
            out.push_back(e);
        }
        return true;
    }

    // Reads what ReplayRecorder::SceneStarted writes, field by field in the same order. A field
    // added on one side alone would shift everything after it.
    bool Start(ReplaySceneStart& s) {
        uint64_t seed, frame, n;
        uint8_t flags;
        if (!Text(s.gameVersion) || !Var(seed) || !U64(s.randomState) || !U64(s.randomIncrement) || !Var(frame) ||
            !Double(s.gameTime) || !Double(s.realTime) || !Float(s.gameDelta) || !Float(s.realDelta) ||
            !Float(s.timeScale) || !Size(s.width, s.height) || !Fill(s.fill) || !U8(flags))
            return false;
        // The world's frame counter may have been running long before the recording began, so the
        // start may lie well beyond the frames one replay can hold.
        if (frame > uint64_t(kMaxReplayFrames) * 100) return Bad("a frame count out of range");
        // What a clock can read after real play: never less than nothing, a time scale the
        // game sets (0 or 1), the step before capped by the runtime.
        if (s.gameTime < 0 || s.gameTime > kMaxReplayClock || s.realTime < 0 || s.realTime > kMaxReplayClock)
            return Bad("a clock out of range");
        if (s.timeScale < 0 || s.timeScale > 100 || s.gameDelta < 0 || s.gameDelta > 1000 || s.realDelta < 0 ||
            s.realDelta > 1000)
            return Bad("a time step out of range");
        s.seed = seed;
        s.frame = (long long)frame;
        // The lowest bit alone is looked at; the recorder writes the byte as 0 or 1.
        s.holdWall = flags & 1;
        // The smallest entry takes three bytes: an empty key's length, the type and a one-byte
        // value.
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
        // A waiting event is written in full: kind, an id of at least one byte and two 4-byte
        // floats make ten bytes.
        if (!Count(n, 10)) return false;
        if (n > kMaxFrameEvents) return Bad("more waiting events than any host gives");
        for (uint64_t i = 0; i < n; ++i) {
            ReplayEvent e;
            if (!Event(e)) return false;
            if (e.kind > ReplayEvent::Up) return Bad("a waiting event that is not a pointer's");
            // The kind is carried over by number, so the engine's Down, Move and Up must keep the
            // same numbers as the replay's. The recorder relies on that too when it writes the
            // queue.
            s.queued.push_back({Engine::PointerEvent::Kind(e.kind), e.id, {e.x, e.y}});
        }
        // Ten bytes at least here as well: the id, two floats and the phase.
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

    // Reads one scene up to its end record, keeping the last step as it goes since each step is
    // coded against the one before. total runs on over all scenes, so the frame limit holds for
    // the file as a whole.
    bool Scene(ReplayScene& sc, long long& total) {
        if (!Start(sc.start)) return false;
        // The waiting events in the start also moved lastAt, while the recorder resets its own
        // after writing them; without this the first same-place event would land in the wrong
        // spot.
        lastAt = {0, 0};
        uint32_t lastDt = kFirstDtBits;
        for (;;) {
            uint8_t tag;
            if (!U8(tag)) return false;
            if (tag < kFrameTag) {
                // For example, tag 0x2A is 42 - 32, ten microseconds longer than the last step.
                int64_t change = int64_t(tag) - kSmallStepBias;
                if (tag >= kMediumStepTag) {
                    uint8_t low;
                    if (!U8(low)) return false;
                    change = int64_t((tag - kMediumStepTag) << 8 | low) - kMediumStepBias;
                }
                // change is within +-4096 and the last step's microseconds within 10^9: no overflow.
                const int64_t us = MicrosOf(lastDt) + change;
                if (us < 0) return Bad("a negative time step");
                lastDt = BitCast<uint32_t>(FromMicros(us));
                // Even a frame without events notes where the event list stands, with a count of
                // 0.
                sc.frames.push_back({BitCast<float>(lastDt), 1, uint32_t(sc.events.size()), 0});
                ++total;
            } else if (tag < kRunTag) {
                ReplayFrame f;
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
                        // Steps that are not whole microseconds are coded as the difference
                        // between the two floats' bit patterns, taken as integers.
                        constexpr int64_t kBits = int64_t(UINT32_MAX);
                        if (change < -kBits || change > kBits) return Bad("a time step out of range");
                        const int64_t bits = int64_t(lastDt) + change;
                        if (bits < 0 || bits > kBits) return Bad("a time step out of range");
                        lastDt = uint32_t(bits);
                    }
                }
                f.dt = BitCast<float>(lastDt);
                // Any bit pattern can come out of the sum above, so it may still be an infinity, a
                // NaN or a negative step.
                if (!std::isfinite(f.dt)) return Bad("a time step that is not finite");
                if (f.dt < 0) return Bad("a negative time step");
                // Counts of 0 to 6 are in the tag itself; 7 only says that the real count follows,
                // and Count then overwrites n.
                uint64_t n = tag & kFrameCountMask;
                if (n == kFrameCountMask && !Count(n, 1)) return false;
                f.firstEvent = uint32_t(sc.events.size());
                f.eventCount = uint32_t(n);
                if (!Events(n, sc.events)) return false;
                sc.frames.push_back(f);
                ++total;
            } else if (tag == kRunTag) {
                uint64_t n;
                if (!Var(n)) return false;
                // Bounded before it is narrowed to 32 bits and added to the total. A run of 0 is
                // refused, as the recorder writes none.
                if (n == 0 || n > uint64_t(kMaxReplayFrames)) return Bad("a bad run of frames");
                ReplayFrame f;
                f.dt = BitCast<float>(lastDt);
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
                // Frames after these events would play in the wrong order, so the end record must
                // come next. If the bytes stop here, the next tag read reports the replay as
                // truncated.
                if (pos < b.size() && b[pos] != kEndTag)
                    return Bad("events after the last frame not followed by the end");
            } else if (tag == kEndTag) {
                uint64_t frame;
                if (!Var(frame) || !U64(sc.end.randomState) || !U64(sc.end.randomIncrement) || !U64(sc.end.storeHash))
                    return false;
                // The start may be at up to 100 times the frame limit and the replay itself adds
                // at most one more.
                if (frame > uint64_t(kMaxReplayFrames) * 101) return Bad("a frame count out of range");
                sc.end.frame = (long long)frame;
                return true;
            } else {
                return Bad("an unknown record");
            }
            // Checked after each record; one record adds at most kMaxReplayFrames, so the total is
            // caught long before it could overflow.
            if (total > kMaxReplayFrames) return Bad("more frames than any run");
        }
    }
};

}  // namespace

long long ReplayScene::frameCount() const {
    long long n = 0;
    // A run is one entry that stands for many frames, so the entries' repeats are summed, not the
    // entries counted.
    for (const ReplayFrame& f : frames) n += f.repeat;
    return n;
}

long long Replay::frameCount() const {
    long long n = 0;
    for (const ReplayScene& s : scenes) n += s.frameCount();
    return n;
}

// Goes once at the front of a file; the scene blocks given to sceneEnded carry no header and are
// simply appended after it.
std::vector<uint8_t> ReplayFileHeader() {
    std::vector<uint8_t> o(kMagic, kMagic + 4);
    PutVar(o, kReplayFormat);
    return o;
}

std::vector<uint8_t> DeflateReplay(const std::vector<uint8_t>& file) {
#ifdef SKERRIT_HAVE_ZLIB
    // Room for the worst case, so compress2 cannot run out of it; size then comes back as the
    // bytes really used. An empty result means that nothing was packed, which is also the answer
    // of a build without zlib.
    uLongf size = compressBound(uLong(file.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, file.data(), uLong(file.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
    out.resize(size);
    return out;
#else
    (void)file;
    return {};
#endif
}

namespace {

// A zlib stream's first two bytes: deflate, a window of up to 32 KB, a check that divides.
bool LooksDeflated(const std::vector<uint8_t>& b) {
    // For example 0x78 0x9C: method 8, window 7, and 0x789C is 30876, or 31 times 996. A plain
    // replay starts with 'S' (0x53), whose low half is 3, so it cannot be mistaken for a packed
    // one.
    return b.size() >= 2 && (b[0] & 0x0f) == 8 && (b[0] >> 4) <= 7 && (b[0] << 8 | b[1]) % 31 == 0;
}

// Inflates at most kMaxReplayBytes; nothing, with the reason, when the stream is bad.
std::optional<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& in, std::string& error) {
#ifdef SKERRIT_HAVE_ZLIB
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot unpack the replay";
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        // The output is taken before the result is looked at, because the call that reaches the
        // stream's end can still deliver bytes.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Stops a small file from unpacking without bound; the output overshoots by one chunk at
        // most. The zlib code is borrowed here to choose the message below.
        if (out.size() > kMaxReplayBytes) r = Z_MEM_ERROR;
        if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ran out before the end
    }
    inflateEnd(&z);
    // Bytes left over after the stream's end make the file damaged, not merely longer.
    if (r == Z_STREAM_END && z.avail_in == 0) return out;
    error = r == Z_BUF_ERROR || (r == Z_OK && z.avail_in == 0) ? "the replay is truncated"
            : r == Z_MEM_ERROR                                 ? "the replay unpacks to more than any run"
                                                               : "the replay is damaged (its packing)";
    return std::nullopt;
#else
    (void)in;
    error = "the replay is packed, and this build reads only plain ones";
    return std::nullopt;
#endif
}

}  // namespace

std::optional<Replay> ParseReplay(const std::vector<uint8_t>& bytes, std::string& error) {
    // The page hands over what it unpacked itself: the file's own cap holds for it too.
    if (bytes.size() > kMaxReplayBytes) {
        error = "the replay is larger than any run";
        return std::nullopt;
    }
    if (LooksDeflated(bytes)) {
        std::optional<std::vector<uint8_t>> plain = Inflate(bytes, error);
        if (!plain) return std::nullopt;
        // A file packed twice is refused, which also keeps the recursion below to a single level.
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
    // Starts just past the four magic bytes checked above.
    Reader r{bytes, 4};
    uint64_t format;
    Replay replay;
    if (r.Var(format)) {
        // Lower formats from 1 up are read by the same code, so a change to the layout must either
        // keep reading them or branch on the format.
        if (format > uint64_t(kReplayFormat)) {
            error = "the replay is of format " + std::to_string(format) + ", newer than this game reads (" +
                    std::to_string(kReplayFormat) + ")";
            return std::nullopt;
        }
        if (format == 0) r.Bad("format 0");
        replay.format = int(format);
    }
    long long total = 0;
    // Scenes lie end to end until the bytes run out. If the format could not be read, the error is
    // already set and the loop does not start.
    while (r.error.empty() && r.pos < bytes.size()) {
        uint8_t tag = 0;
        if (!r.U8(tag)) break;
        if (tag != kSceneTag) {
            r.Bad("a record outside a scene");
            break;
        }
        // Read in place rather than copied in afterwards; if the scene fails part way, the whole
        // replay is dropped with it.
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
    // The limit holds for the file as it lies on disk; a packed one meets it again while it is
    // inflated.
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

// The recorder and the player both take this at a scene's end, after the trailing events, so the
// two are comparable only while both call it at that same point.
ReplayCheck CheckWorld(World& world) {
    Engine::Runtime& rt = world.runtime();
    return {rt.time().frameCount, rt.random().state(), rt.random().increment(), StoreHash(world.store().Entries())};
}

// ---- Recording ----

ReplayRecorder::ReplayRecorder(World& world) : world_(world) {
    // Room for a long scene up front: recording allocates nothing while a scene is played.
    scene_.reserve(256 << 10);
    // This buffer and thisFrame_ get the same room because BeforeFrame swaps them.
    pending_.reserve(4096);
    thisFrame_.reserve(4096);
    world_.SetRecorder(this);
}

ReplayRecorder::~ReplayRecorder() {
    // A scene still open is closed and handed to sceneEnded, so the world and whatever that
    // callback uses must still exist when the recorder goes.
    if (inScene_) EndScene(world_);
    // Another recorder may have been set on the world since; only this one's own registration is
    // taken back.
    if (world_.recorder() == this) world_.SetRecorder(nullptr);
}

void ReplayRecorder::SceneStarted(World& world) {
    // Must come before the buffers are cleared, or the unfinished scene would be lost.
    if (inScene_) EndScene(world);
    // What was given before the load is in the start below: the screen, the fill, the wall,
    // the pointer events waiting.
    pending_.clear();
    pendingCount_ = 0;
    thisFrame_.clear();
    thisFrameCount_ = 0;
    Engine::Runtime& rt = world.runtime();
    const Engine::TimeState& t = rt.time();
    std::vector<uint8_t>& o = scene_;
    o.clear();
    o.push_back(kSceneTag);
    PutString(o, Version());
    PutVar(o, rt.config().seed);
    PutU64(o, rt.random().state());
    PutU64(o, rt.random().increment());
    PutVar(o, uint64_t(t.frameCount));
    PutDouble(o, t.gameTime);
    PutDouble(o, t.realTime);
    PutFloat(o, t.gameDelta);
    PutFloat(o, t.realDelta);
    PutFloat(o, t.timeScale);
    PutVar(o, uint64_t(world.windowWidth()));  // the column follows from it
    PutVar(o, uint64_t(world.windowHeight()));
    o.push_back(uint8_t(world.adFill()));
    o.push_back(world.holdWall() ? 1 : 0);
    const auto& entries = world.store().Entries();
    PutVar(o, entries.size());
    for (const auto& [key, value] : entries) {
        PutString(o, key);
        if (const int* i = std::get_if<int>(&value)) {
            o.push_back(0);
            PutVar(o, ZigZag(*i));
        } else {
            o.push_back(1);
            PutString(o, std::get<std::string>(value));
        }
    }
    const auto& queued = rt.input().queued();
    PutVar(o, queued.size());
    // Waiting events are written in full, without the same-place form: the last place is reset
    // after them.
    for (const Engine::PointerEvent& e : queued) PutPointer(o, uint8_t(e.kind), e.id, e.pos);
    const auto& touches = rt.input().touches();
    PutVar(o, touches.size());
    for (const Engine::Touch& touch : touches) {
        PutVar(o, ZigZag(touch.id));
        PutFloat(o, touch.position.x);
        PutFloat(o, touch.position.y);
        o.push_back(uint8_t(touch.phase));
    }
    // The same starting step and place as in Reader::Scene; the frames that follow are coded
    // against them.
    lastDtBits_ = kFirstDtBits;
    lastAt_ = {0, 0};
    run_ = 0;
    inScene_ = true;
    ending_ = false;
}

void ReplayRecorder::BeforeFrame(World& world) {
    if (ending_ && inScene_) {
        EndScene(world);  // the load comes first in this frame: what came since belongs to the old scene
        return;
    }
    // What arrived since the last frame now belongs to this one, and events given while the frame
    // runs collect in pending_ for the next.
    std::swap(pending_, thisFrame_);
    thisFrameCount_ = pendingCount_;
    pending_.clear();
    pendingCount_ = 0;
}

void ReplayRecorder::AfterFrame(World& world, float dt) {
    if (!inScene_) return;
    // Bits are compared rather than values, so a run repeats exactly the same step.
    const uint32_t bits = BitCast<uint32_t>(dt);
    if (thisFrameCount_ == 0 && bits == lastDtBits_) {
        ++run_;  // the common frame costs no byte
    } else {
        // The run counts frames played before this one, so it has to be written ahead of this
        // frame's record.
        FlushRun();
        const bool micros = IsMicros(bits);
        const int64_t usChange = MicrosOf(bits) - MicrosOf(lastDtBits_);
        // From 16667 to 16650 microseconds the change is -17, written as the single byte 0x0F (32
        // - 17).
        if (thisFrameCount_ == 0 && micros && usChange >= -kSmallStepBias && usChange < kSmallStepBias) {
            scene_.push_back(uint8_t(usChange + kSmallStepBias));  // a steady display's frame: a byte
        } else if (thisFrameCount_ == 0 && micros && usChange >= -kMediumStepBias && usChange < kMediumStepBias) {
            // A change of +100 gives 4196, or 0x1064: the tag becomes 0x50 and the next byte 0x64.
            const int v = int(usChange) + kMediumStepBias;  // a jittery display's frame: two
            scene_.push_back(uint8_t(kMediumStepTag | v >> 8));
            scene_.push_back(uint8_t(v));
        } else {
            // Two events with an unchanged step give 0x62; with a step changed by whole
            // microseconds, 0x7A. The reader expects the step's change, then a long count, then
            // the events.
            uint8_t tag = uint8_t(kFrameTag | (thisFrameCount_ < kFrameCountMask ? thisFrameCount_ : kFrameCountMask));
            if (bits != lastDtBits_) tag |= kFrameDtChanged | (micros ? kFrameMicros : 0);
            scene_.push_back(tag);
            if (bits != lastDtBits_) PutVar(scene_, ZigZag(micros ? usChange : int64_t(bits) - int64_t(lastDtBits_)));
            if (thisFrameCount_ >= kFrameCountMask) PutVar(scene_, thisFrameCount_);
            scene_.insert(scene_.end(), thisFrame_.begin(), thisFrame_.end());
        }
        lastDtBits_ = bits;
    }
    thisFrame_.clear();
    thisFrameCount_ = 0;
    // After a quit the scene is closed at once. A pending reload leaves it open instead: events
    // given before the next frame still belong to it, and BeforeFrame closes it.
    if (world.quitRequested())
        EndScene(world);
    else if (world.runtime().reloadPending())
        ending_ = true;
    if (inScene_ && frameRecorded) frameRecorded();
}

void ReplayRecorder::Quitted(World& world) {
    if (inScene_) EndScene(world);
}

// 300 equal frames become three bytes: 0x80 0xAC 0x02. Needed before any other record, since a run
// still in run_ is not yet in the scene's bytes.
void ReplayRecorder::FlushRun() {
    if (!run_) return;
    scene_.push_back(kRunTag);
    PutVar(scene_, run_);
    run_ = 0;
}

// The order is fixed: the open run, the events no frame has taken, then the check of the world
// those events were already applied to.
void ReplayRecorder::EndScene(World& world) {
    FlushRun();
    if (pendingCount_) {
        scene_.push_back(kTrailingTag);
        PutVar(scene_, pendingCount_);
        scene_.insert(scene_.end(), pending_.begin(), pending_.end());
    }
    PutCheck(scene_, CheckWorld(world));
    pending_.clear();
    pendingCount_ = 0;
    thisFrame_.clear();
    thisFrameCount_ = 0;
    inScene_ = false;
    ending_ = false;
    ++scenesEnded_;
    // The callback gets a reference to a buffer that the next scene clears, so it must write or
    // copy the bytes before it returns.
    if (sceneEnded) sceneEnded(scene_);
}

// A complete replay file of the scene up to now, built in a copy: the run and the waiting events
// are added to the copy alone, and recording goes on undisturbed. Empty when no scene is open.
std::vector<uint8_t> ReplayRecorder::SceneSoFar() {
    if (!inScene_) return {};
    std::vector<uint8_t> out = ReplayFileHeader();
    out.insert(out.end(), scene_.begin(), scene_.end());
    if (run_) {
        out.push_back(kRunTag);
        PutVar(out, run_);
    }
    if (pendingCount_) {  // already applied to the world the check is taken of
        out.push_back(kTrailingTag);
        PutVar(out, pendingCount_);
        out.insert(out.end(), pending_.begin(), pending_.end());
    }
    PutCheck(out, CheckWorld(world_));
    return out;
}

// A tap at a new place costs ten bytes for the touch with a small id, and two for the lift. The
// places are compared by their bits, so one restored from the last event is exactly the same.
void ReplayRecorder::Pointer(ReplayEvent::Kind kind, int id, Engine::Vec2 at) {
    // A lift where the finger came down (every tap) needs no place.
    if (BitCast<uint64_t>(at) == BitCast<uint64_t>(lastAt_)) {
        pending_.push_back(uint8_t(kind | kSamePlace));
        PutVar(pending_, ZigZag(id));
    } else {
        PutPointer(pending_, kind, id, at);
    }
    lastAt_ = at;
    ++pendingCount_;
}

void ReplayRecorder::Resized(int width, int height) {
    pending_.push_back(ReplayEvent::Resize);
    PutVar(pending_, uint64_t(width));
    PutVar(pending_, uint64_t(height));
    ++pendingCount_;
}

void ReplayRecorder::Filled(Engine::Ads::Fill fill) {
    pending_.push_back(ReplayEvent::AdFill);
    pending_.push_back(uint8_t(fill));
    ++pendingCount_;
}

void ReplayRecorder::Simple(ReplayEvent::Kind kind) {
    pending_.push_back(kind);
    ++pendingCount_;
    // A load a host asks for between frames comes first in the next frame, as one the game
    // asked for: the scene ends there, with this among its trailing events.
    if (kind == ReplayEvent::Reload && inScene_) ending_ = true;
}

// ---- The --record file ----

ReplayFileWriter::~ReplayFileWriter() {
    // Closes quietly; a caller that needs to know whether the replay was saved must call Close
    // first.
    if (file_) std::fclose(file_);
}

bool ReplayFileWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    // An older file under this name is emptied right here, not when the recording ends.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write replay file " + Engine::EscapedLine(path, 120) + " (" + std::strerror(errno) + ")";
        return false;
    }
    // A failure to write the header does not show in the return value; it is remembered and
    // reported by Close.
    Write(ReplayFileHeader());
    return true;
}

bool ReplayFileWriter::OpenIfNamed(const std::string& path) {
    // No name means no recording was asked for, which counts as success; file_ stays null and
    // RecorderFor then returns no recorder.
    if (path.empty()) return true;
    std::string error;
    if (Open(path, error)) return true;
    std::fprintf(stderr, "skerrit: %s\n", error.c_str());
    return false;
}

void ReplayFileWriter::Attach(ReplayRecorder& recorder) {
    // Holds a bare pointer to this writer, which must therefore outlive the recorder: even the
    // recorder's destructor may end a scene through it.
    recorder.sceneEnded = [this](const std::vector<uint8_t>& block) { Write(block); };
}

std::unique_ptr<ReplayRecorder> ReplayFileWriter::RecorderFor(World& world) {
    if (!file_) return nullptr;
    auto recorder = std::make_unique<ReplayRecorder>(world);
    Attach(*recorder);
    return recorder;
}

void ReplayFileWriter::Write(const std::vector<uint8_t>& bytes) {
    // After one failure nothing more is written, so no later scene lands behind a gap.
    if (!file_ || failed_) return;
    errno = 0;
    // Flushed after each block, so scenes that have ended are out of the program's buffer even if
    // it dies later.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

// Call it once the recorder has ended its last scene: afterwards file_ is null and Write drops
// what it is given. A second call only repeats whether the writing failed and leaves error alone.
bool ReplayFileWriter::Close(std::string& error) {
    if (!file_) return !failed_;
    errno = 0;
    // Buffered data may fail to reach the disk only now. An earlier failure keeps its own errno,
    // as the first cause is the useful one.
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
    file_ = nullptr;
    if (failed_) error = "cannot write the replay to " + Engine::EscapedLine(path_, 120) + ": " + std::strerror(errno_);
    return !failed_;
}

// ---- Playing ----

ReplayPlayer::ReplayPlayer(World& world, const Replay& replay) : world_(world), replay_(replay) {
    done_ = replay_.scenes.empty();
}

// What to build the world with before Begin. Begin sets the size and the ad fill again, but not
// the seed, so a world made with another seed would not match.
WorldOptions ReplayPlayer::OptionsFor(const Replay& replay) {
    WorldOptions o;
    if (replay.scenes.empty()) return o;
    const ReplaySceneStart& s = replay.scenes.front().start;
    o.seed = s.seed;
    o.width = s.width;
    o.height = s.height;
    o.ads = s.fill;
    return o;
}

// Puts the world where the first scene's recording began, then loads the game. Later scenes'
// starts are not applied: the world must reach them by playing.
void ReplayPlayer::Begin() {
    if (done_) return;
    const ReplaySceneStart& s = replay_.scenes.front().start;
    Engine::Runtime& rt = world_.runtime();
    rt.random().Restore(s.randomState, s.randomIncrement);
    Engine::TimeState& t = rt.time();
    t.frameCount = s.frame;
    t.gameTime = s.gameTime;
    t.realTime = s.realTime;
    t.gameDelta = s.gameDelta;
    t.realDelta = s.realDelta;
    t.timeScale = s.timeScale;
    world_.SetWindowSize(s.width, s.height);
    world_.SetAdFill(s.fill);
    world_.SetHoldWall(s.holdWall);
    // Entries are written over the store and none are removed, so the world should come with an
    // empty one: anything extra would change the store's hash in the check.
    for (const auto& [key, value] : s.store) {
        if (const int* i = std::get_if<int>(&value))
            world_.store().WriteInt(key, *i);
        else
            world_.store().WriteText(key, std::get<std::string>(value));
    }
    rt.input().Restore(s.queued, s.touches);
    // Comes last, because the start was recorded before the load and the load has to find all of
    // it in place.
    world_.LoadGame();
}

float ReplayPlayer::NextDt() const {
    if (done_) return 0;
    const ReplayScene& sc = replay_.scenes[scene_];
    return frame_ < sc.frames.size() ? sc.frames[frame_].dt : 0.f;
}

// The wait in real time, not the step: if the cap were 0.1 s, a recorded step of 3 s would be due
// after 0.1 s and still be played as 3 s.
float ReplayPlayer::NextWait() const { return std::min(NextDt(), world_.runtime().config().maxFrameTime); }

void ReplayPlayer::Apply(const ReplayEvent& e) {
    switch (e.kind) {
        case ReplayEvent::Down: world_.PointerDown(e.id, {e.x, e.y}); break;
        case ReplayEvent::Move: world_.PointerMove(e.id, {e.x, e.y}); break;
        case ReplayEvent::Up: world_.PointerUp(e.id, {e.x, e.y}); break;
        case ReplayEvent::FocusLost: world_.FocusLost(); break;
        case ReplayEvent::FocusGained: world_.FocusGained(); break;
        case ReplayEvent::AdFill: world_.SetAdFill(e.fill); break;
        case ReplayEvent::Resize: world_.SetWindowSize(e.width, e.height); break;
        case ReplayEvent::HoldWall: world_.SetHoldWall(true); break;
        case ReplayEvent::FreeWall: world_.SetHoldWall(false); break;
        case ReplayEvent::Reload: world_.RequestReload(); break;
        case ReplayEvent::Quit: world_.Quit(); break;
    }
}

bool ReplayPlayer::Step(std::string& error) {
    if (done_) return true;
    const ReplayScene& sc = replay_.scenes[scene_];
    if (frame_ < sc.frames.size()) {
        const ReplayFrame& f = sc.frames[frame_];
        // A repeated entry gets its events before its first frame only.
        if (repeatDone_ == 0)
            for (uint32_t i = 0; i < f.eventCount; ++i) Apply(sc.events[f.firstEvent + i]);
        world_.Frame(f.dt);
        ++played_;
        // With a repeat of 3, the entry is left after its third frame and the count starts again
        // for the next.
        if (++repeatDone_ >= f.repeat) {
            repeatDone_ = 0;
            ++frame_;
        }
    }
    // The scene is closed in the same call as its last frame; a scene without frames comes
    // straight here.
    if (frame_ < sc.frames.size()) return true;
    return EndOfScene(error);
}

bool ReplayPlayer::PlayFor(double realSeconds, int most, double mostBehind, std::string& error,
                           const std::function<void(float)>& stepped) {
    // Time not used up carries over to the next call: with 0.04 s owed and waits of 1/60 s, two
    // frames are played and about 0.0067 s stays owed.
    owed_ += realSeconds;
    for (int n = 0; n < most && !done_ && owed_ >= double(NextWait()); ++n) {
        // Read before Step, which moves on to the next frame.
        const float dt = NextDt();
        owed_ -= NextWait();
        if (!Step(error)) return false;
        if (stepped) stepped(dt);
    }
    // Every wait is at most the runtime's cap, below mostBehind: what is dropped here was
    // owed for frames already due, never the wait of a long one.
    if (owed_ > mostBehind) owed_ = 0;
    return true;
}

bool ReplayPlayer::EndOfScene(std::string& error) {
    const ReplayScene& sc = replay_.scenes[scene_];
    // Applied before the check, as the recorder took its own after these events.
    for (uint32_t i = 0; i < sc.trailingCount; ++i) Apply(sc.events[sc.trailingFirst + i]);
    const ReplayCheck now = CheckWorld(world_);
    const bool more = scene_ + 1 < replay_.scenes.size();
    // Between scenes the world must itself be about to reload, since that reload is what starts
    // the next scene; without it the remaining frames would play into the wrong one.
    if (now != sc.end || (more && !world_.runtime().reloadPending())) {
        error = "the replay came out differently from its recording in scene " + std::to_string(scene_ + 1) +
                " (at frame " + std::to_string(now.frame) + ")";
        done_ = true;
        return false;
    }
    // After the last scene this index is one past the end; done_, set below, keeps Step and NextDt
    // from using it.
    ++scene_;
    frame_ = 0;
    repeatDone_ = 0;
    done_ = !more;
    return true;
}

}  // namespace Corvala::Skerrit::App
