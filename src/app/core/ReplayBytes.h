// The pieces a replay's bytes are made of, shared by the reader and the recorder.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ReplayFormat.h"
#include "engine/core/Math.h"

namespace Corvala::Skerrit::App {
namespace ReplayBytes {

// The browser build's libc++ has no std::bit_cast.
template <class To, class From>
inline To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr char kMagic[4] = {'S', 'K', 'R', 'P'};
constexpr uint8_t kSceneTag = 'S';
// Frames with no events whose step is whole microseconds: 0x00-0x3f, within 32 of the last
// step; 0x40-0x5f and one more byte, within 4096 (a display's jitter).
constexpr int kSmallStepBias = 0x20;
constexpr uint8_t kMediumStepTag = 0x40;
constexpr int kMediumStepBias = 0x1000;
constexpr uint8_t kFrameTag = 0x60;  // 0x60-0x7f: any frame
constexpr uint8_t kFrameDtChanged = 0x10;
constexpr uint8_t kFrameMicros = 0x08;     // the change is in microseconds, not float bits
constexpr uint8_t kFrameCountMask = 0x07;  // 7: the count follows
constexpr uint8_t kRunTag = 0x80;
constexpr uint8_t kEndTag = 0x81;
constexpr uint8_t kTrailingTag = 0x82;
constexpr uint8_t kSamePlace = 0x80;  // on an event's kind: where the scene's last pointer event was
inline const uint32_t kFirstDtBits = BitCast<uint32_t>(1.f / 60.f);

// Hosts measure frames in whole microseconds: such a step is coded as the microseconds it
// differs by from the last, a byte or two instead of the float's bits.
inline int64_t MicrosOf(uint32_t bits) {
    const float dt = BitCast<float>(bits);
    return dt >= 0 && dt < 1000 ? std::llround(double(dt) * 1e6) : 0;
}
inline float FromMicros(int64_t us) { return float(double(us) / 1e6); }
inline bool IsMicros(uint32_t bits) { return BitCast<uint32_t>(FromMicros(MicrosOf(bits))) == bits; }

inline void PutVar(std::vector<uint8_t>& o, uint64_t v) {
    while (v >= 0x80) {
        o.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    o.push_back(uint8_t(v));
}
inline uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
inline int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }
inline void PutU32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU64(std::vector<uint8_t>& o, uint64_t v) {
    for (int i = 0; i < 8; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
inline void PutFloat(std::vector<uint8_t>& o, float f) { PutU32(o, BitCast<uint32_t>(f)); }
inline void PutDouble(std::vector<uint8_t>& o, double d) { PutU64(o, BitCast<uint64_t>(d)); }
inline void PutString(std::vector<uint8_t>& o, const std::string& s) {
    PutVar(o, s.size());
    o.insert(o.end(), s.begin(), s.end());
}
inline void PutPointer(std::vector<uint8_t>& o, uint8_t kind, int id, Engine::Vec2 at) {
    o.push_back(kind);
    PutVar(o, ZigZag(id));
    PutFloat(o, at.x);
    PutFloat(o, at.y);
}

inline void PutCheck(std::vector<uint8_t>& o, const ReplayCheck& c) {
    o.push_back(kEndTag);
    PutVar(o, uint64_t(c.frame));
    PutU64(o, c.randomState);
    PutU64(o, c.randomIncrement);
    PutU64(o, c.storeHash);
}

}  // namespace ReplayBytes
}  // namespace Corvala::Skerrit::App
