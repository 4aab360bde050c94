// Small value types: vectors, quaternions, colours and the scalar helpers the game uses.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Corvala::Engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Exact, component by component: two positions that differ only by rounding are unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vec2 can be passed where a Vec3 is wanted and lands at z = 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // At right angles to both inputs, and their order matters: Cross(Right(), Up()) is (0, 0, 1),
    // the other way round (0, 0, -1).
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

struct Color {
    // Alpha defaults to 0 here but to 1 in the constructor below: Color{} is transparent black,
    // Color(1, 0, 0) opaque red.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBB, opaque.
    static constexpr Color Hex(uint32_t rgb, float a = 1) {
        // Each byte is shifted down, masked and divided by 255: 0xFF8000 gives r = 1, g = 128/255,
        // about 0.502, and b = 0. Bits above the low 24 are ignored.
        return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
    }
};

// Quaternion with x, y, z, w components; Euler angles are degrees, applied Z, then X, then Y.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {}; }
    // In a * b the turn b is applied first, then a, so swapping the factors generally gives
    // another rotation.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // The opposite turn for a quaternion of length 1 only, since nothing here divides by the
    // length.
    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    Quat Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        // All zeros has no direction to scale up, so it becomes the identity instead of a division
        // by zero.
        return n > 0 ? Quat{x / n, y / n, z / n, w / n} : Identity();
    }
    // Gets q * v * conjugate(q) from two cross products instead of two full quaternion products.
    // This holds for a unit quaternion; another length distorts the result.
    Vec3 Rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.f;
        return v + t * w + Vec3::Cross(u, t);
    }
    static Quat AngleAxis(float deg, Vec3 axis);
    static Quat Euler(Vec3 deg);
    // Euler angles in degrees, each in [0, 360).
    Vec3 ToEuler() const;
};

namespace Scalar {
constexpr float Deg2Rad = 3.14159265358979f / 180.f;
constexpr float Rad2Deg = 180.f / 3.14159265358979f;
constexpr float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Here t may run past the ends: LerpUnclamped(10, 20, 1.5) is 25, where Lerp stops at 20.
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// floor rounds downward, so a negative t wraps from the top: Repeat(-1, 5) = -1 + 5 = 4. The clamp
// removes rounding that strays past either end; len must be above 0.
inline float Repeat(float t, float len) { return std::clamp(t - std::floor(t / len) * len, 0.f, len); }
}  // namespace Scalar

inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = Scalar::Clamp01(t);
    return a + (b - a) * t;
}

// An axis-aligned box.
struct Rect2 {
    Vec2 min, max;
    // Shared edges count: a box ending at x = 1 overlaps one starting there, if their y ranges
    // meet too. Each min must not exceed its max.
    bool Overlaps(const Rect2& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
};

}  // namespace Corvala::Engine
