/*
 * Places canvas elements in two dimensions. Layout turns anchors, pivot, size offset and the
 * Transform into a rectangle around the pivot and a matrix into the parent's frame, and Invert
 * gives the matrix for the way back. The anchored position has no storage of its own: its getter
 * and setter go straight to the Transform's local x and y, which Layout adds to the pivot's place
 * between the anchors.
 */
#include "engine/ui/UiElement.h"

#include "engine/core/Transform.h"

namespace Corvala::Engine {

// `out` must be another object than this one: a to d are still read after its fields are written.
// On false it is left untouched.
bool Affine2::Invert(Affine2& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float id = 1.f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Vec2 UiElement::anchorOffset() const { return transform()->localPosition().xy(); }

void UiElement::SetAnchorOffset(Vec2 p) {
    Vec3 l = transform()->localPosition();
    transform()->SetLocalPosition({p.x, p.y, l.z});
}

Rect2 UiElement::Layout(const UiElement* e, const Transform& t, const Rect2& pr, Affine2& toParent) {
    static const Vec2 kStretchMin{0, 0}, kStretchMax{1, 1}, kCentre{0.5f, 0.5f}, kZero{0, 0};
    Vec2 aMin = e ? e->anchorMin : kStretchMin;
    Vec2 aMax = e ? e->anchorMax : kStretchMax;
    Vec2 pv = e ? e->pivot : kCentre;
    Vec2 delta = e ? e->sizeOffset : kZero;
    Vec2 ps = pr.size();
    Vec2 lo{pr.min.x + aMin.x * ps.x, pr.min.y + aMin.y * ps.y};
    Vec2 hi{pr.min.x + aMax.x * ps.x, pr.min.y + aMax.y * ps.y};
    // With anchors 0 and 1 across a parent 800 wide, an offset of -40 gives 760; a centred pivot
    // then sits at 400, leaving 20 free on either side.
    Vec2 size = (hi - lo) + delta;
    Vec3 local = t.localPosition();
    Vec2 at{lo.x + (hi.x - lo.x) * pv.x + local.x, lo.y + (hi.y - lo.y) * pv.y + local.y};

    // Rotation about z only: the projected basis vectors also fold in a tilt about x or y.
    Quat q = t.localRotation();
    Vec3 s = t.localScale();
    Vec3 ex = q.Rotate({1, 0, 0}), ey = q.Rotate({0, 1, 0});
    // Scale goes into the basis vectors, not into the returned rectangle, so children inherit it
    // through the matrix while sizes stay unscaled.
    toParent = {ex.x * s.x, ex.y * s.x, ey.x * s.y, ey.y * s.y, at.x, at.y};
    return {{-pv.x * size.x, -pv.y * size.y}, {(1 - pv.x) * size.x, (1 - pv.y) * size.y}};
}

}  // namespace Corvala::Engine
