/*
 * Maps between the world and the screen for an unrotated orthographic view. ViewRect turns
 * position, half-height and screen shape into a world rectangle; the frustum planes, visibility
 * test and both point conversions start from it, worked out afresh on each call. Enabling
 * registers a camera with its scene, where Main looks.
 */
#include "engine/render/Camera.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

Camera* Camera::Main() { return Main(Runtime::Current().scene()); }
Camera* Camera::Main(const Scene& scene) {
    for (auto* c : scene.Registered<Camera>())
        if (c->isMain && c->enabledAndActive()) return c;
    return nullptr;
}

float Camera::aspect() const { return float(Screen::width()) / float(Screen::height()); }

Rect2 Camera::ViewRect() const {
    Vec3 p = transform()->position();
    float hh = halfHeight, hw = halfHeight * aspect();
    return {{p.x - hw, p.y - hh}, {p.x + hw, p.y + hh}};
}

std::array<Plane, 6> Camera::FrustumPlanes() const {
    Rect2 r = ViewRect();
    float z = transform()->position().z;
    // Normals point inwards; the view looks along +z in world terms for sorting purposes.
    return {Plane{{1, 0, 0}, -r.min.x}, Plane{{-1, 0, 0}, r.max.x},        Plane{{0, 1, 0}, -r.min.y},
            Plane{{0, -1, 0}, r.max.y}, Plane{{0, 0, 1}, -(z + nearClip)}, Plane{{0, 0, -1}, z + farClip}};
}

bool Camera::IsVisible(const Rect2& b, float z) const {
    for (const Plane& p : FrustumPlanes()) {
        // The box corner farthest along the plane's normal decides.
        Vec3 far{p.normal.x >= 0 ? b.max.x : b.min.x, p.normal.y >= 0 ? b.max.y : b.min.y, z};
        // A box that only touches a plane gives 0 and stays visible.
        if (p.Side(far) < 0) return false;
    }
    return true;
}

Vec3 Camera::WorldToScreen(Vec3 w) const {
    Rect2 r = ViewRect();
    float sx = (w.x - r.min.x) / (r.max.x - r.min.x) * float(Screen::width());
    // Measured down from the top edge: on an 800 x 400 screen, a camera at the origin with
    // halfHeight 5 takes world (5, 2.5) to pixel (600, 100).
    float sy = (r.max.y - w.y) / (r.max.y - r.min.y) * float(Screen::height());
    return {sx, sy, w.z - transform()->position().z};
}

Vec3 Camera::ScreenToWorld(Vec3 s) const {
    Rect2 r = ViewRect();
    float wx = r.min.x + s.x / float(Screen::width()) * (r.max.x - r.min.x);
    float wy = r.max.y - s.y / float(Screen::height()) * (r.max.y - r.min.y);
    // Screen z is depth relative to the camera, so this undoes WorldToScreen's subtraction.
    return {wx, wy, transform()->position().z + s.z};
}

void Camera::OnEnabled() { object()->scene()->Register<Camera>(this); }
void Camera::OnDisabled() { object()->scene()->Unregister<Camera>(this); }

}  // namespace Corvala::Engine
