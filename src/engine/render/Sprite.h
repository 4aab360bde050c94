// Pictures and the component that draws one in the world.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/core/Component.h"
#include "engine/render/Image.h"

namespace Corvala::Engine {

// A named picture with its scale in the world: pixelsPerUnit pixels make one world unit.
struct Sprite {
    std::string name;
    std::shared_ptr<const Image> image;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};  // fraction of the picture, from its bottom-left corner
    uint64_t version = 1;

    Vec2 worldSize() const {
        return image ? Vec2{image->width / pixelsPerUnit, image->height / pixelsPerUnit} : Vec2{};
    }
    static std::shared_ptr<Sprite> Make(std::string name, Image img, float pixelsPerUnit) {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        s->image = std::make_shared<Image>(std::move(img));
        s->pixelsPerUnit = pixelsPerUnit;
        return s;
    }
};

class SpriteDrawer : public Component {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();
    int drawOrder = 0;

    // The four corners of the picture in world space: bottom-left, bottom-right, top-right,
    // top-left.
    void WorldCorners(Vec3 out[4]) const;
    Rect2 bounds() const;                          // axis-aligned world box
    bool IsVisibleFrom(const Camera& cam) const;  // frustum test of the bounds
};

}  // namespace Corvala::Engine
