// Rectangle layout of a UI object on a canvas, in canvas units (reference pixels, origin at
// the canvas's bottom-left, y up).
//
// The anchored position is the object's Transform local x/y: tweening the local x moves the
// element exactly like setting its anchored x. Local scale and the rotation about z come from
// the Transform too, applied about the pivot, and carry down to the children.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvala::Engine {

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // False when the matrix is singular (a zero scale): nothing maps back.
    bool Invert(Affine2& out) const;
};

class UiElement : public Component {
public:
    // Fractions of the parent's rectangle. Equal min and max pin the element to one point;
    // different ones stretch it with the parent.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};     // fraction of the element's own rectangle
    Vec2 sizeOffset{100, 100};  // size beyond what the anchors span (the size when they meet)

    Vec2 anchorOffset() const;
    void SetAnchorOffset(Vec2 p);  // keeps the Transform's local z

    // Convenience: pin to one anchor point with a size.
    void Place(Vec2 anchor, Vec2 position, Vec2 size) {
        anchorMin = anchorMax = anchor;
        sizeOffset = size;
        SetAnchorOffset(position);
    }
    // Stretch over the whole parent.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeOffset = {0, 0};
        SetAnchorOffset({0, 0});
    }

    // Lays the element out in a parent rectangle (in the parent's own frame): returns the
    // element's rectangle in its own frame (origin at its pivot) and the matrix from its frame
    // to the parent's frame. A plain object without a UiElement lays out as a stretched one.
    static Rect2 Layout(const UiElement* e, const Transform& t, const Rect2& parentRect, Affine2& toParent);
};

}  // namespace Corvala::Engine
