// An orthographic camera: looks down -z from its transform's position; half-height in
// world units; aspect = screen width / height. Screen points are pixels, origin top-left.
#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

struct Plane {
    Vec3 normal;  // points into the view
    float distance = 0;
    float Side(Vec3 p) const { return Vec3::Dot(normal, p) + distance; }
};

class Camera : public Component {
public:
    float halfHeight = 5;  // half-height
    Color clearColor = Color::Black();
    float nearClip = -1000, farClip = 1000;  // along the view axis, relative to the camera
    bool isMain = true;                      // candidate for Camera::Main

    // The first enabled main camera, in the order cameras were enabled.
    static Camera* Main();
    static Camera* Main(const Scene& scene);
    float aspect() const;
    Rect2 ViewRect() const;                      // world rectangle in view
    std::array<Plane, 6> FrustumPlanes() const;  // left, right, bottom, top, near, far
    // Frustum test of a flat box lying at depth z.
    bool IsVisible(const Rect2& worldBounds, float z = 0) const;
    Vec3 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec3 screen) const;

    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
