/*
 * Turns angles in degrees into quaternions and back. Euler multiplies three AngleAxis turns, the
 * rightmost applied first, and ToEuler reads the angles off the matrix entries of that same
 * product, so both must keep one axis order.
 */
#include "engine/core/Math.h"

namespace Corvala::Engine {

Quat Quat::AngleAxis(float deg, Vec3 axis) {
    float len = axis.Length();
    if (len == 0) return Identity();
    axis = axis / len;
    float h = deg * Scalar::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quat Quat::Euler(Vec3 d) {
    // Z first, then X, then Y: q = qy * qx * qz.
    return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) * AngleAxis(d.z, {0, 0, 1});
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    // A tiny negative such as -1e-9 rounds to exactly 360 once 360 is added, so it needs this
    // second step to become 0.
    if (a >= 360.f) a -= 360.f;
    return a;
}

Vec3 Quat::ToEuler() const {
    Quat q = Normalized();
    // Rotation matrix entries needed for the Z-X-Y decomposition.
    float m21 = 2 * (q.y * q.z - q.w * q.x);  // -sin(x)
    float sx = std::clamp(-m21, -1.f, 1.f);
    float ex, ey, ez;
    ex = std::asin(sx);
    if (std::fabs(sx) < 0.9999f) {
        float m20 = 2 * (q.x * q.z + q.w * q.y);
        float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        float m10 = 2 * (q.x * q.y + q.w * q.z);
        float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ey = std::atan2(m20, m22);
        ez = std::atan2(m10, m11);
    } else {
        // With x at a quarter turn, y and z turn about the same line and only their combination is
        // known: z is set to 0 and y takes it all, so (90, 30, 10) reads back near (90, 20, 0).
        float m02 = 2 * (q.x * q.z - q.w * q.y);
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        ey = std::atan2(-m02, m00);
        ez = 0;
    }
    Vec3 r{Wrap360(ex * Scalar::Rad2Deg), Wrap360(ey * Scalar::Rad2Deg), Wrap360(ez * Scalar::Rad2Deg)};
    // Angles set as whole degrees read back as whole degrees, not 269.99998.
    auto snap = [](float& a) {
        float n = std::round(a);
        if (std::fabs(a - n) < 1e-3f) a = n;
        if (a >= 360.f) a -= 360.f;
    };
    snap(r.x);
    snap(r.y);
    snap(r.z);
    return r;
}

}  // namespace Corvala::Engine
