// An orthographic camera: looks down -z from its transform's position; half-height in
// world units; aspect = screen width / height. Screen points are pixels, origin top-left.
#pragma once
#include <array>

#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace Corvala::Engine {

struct Plane {
    Vec3 normal;  // points into the view
    float distance = 0;
    float Side(Vec3 p) const { return Vec3::Dot(normal, p) + distance; }
};

class Camera : public Component {
public:
    float orthographicSize = 5;  // half-height
    Color backgroundColor = Color::Black();
    float nearClip = -1000, farClip = 1000;  // along the view axis, relative to the camera
    bool isMain = true;                      // candidate for Camera::main

    static Camera* main();
    float aspect() const;
    Rect2 ViewRect() const;  // world rectangle in view
    std::array<Plane, 6> FrustumPlanes() const;  // left, right, bottom, top, near, far
    // Frustum test of a flat box lying at depth z.
    bool IsVisible(const Rect2& worldBounds, float z = 0) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Corvala::Engine
