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

// A transform's placement in the world, worked out once and applied to many points: the
// same arithmetic as Transform's, so the same results, without walking the parents again for
// every point.
struct WorldPlacement {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();

    static WorldPlacement Of(const Transform& t);
    // The placement of a child of the transform this placement belongs to.
    WorldPlacement Child(const Transform& child) const;
    Vec3 Apply(Vec3 local) const { return position + rotation.Rotate(Vec3::Scale(scale, local)); }
};

class SpriteDrawer : public Component {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();
    int drawOrder = 0;

    // The four corners of the picture in world space: bottom-left, bottom-right, top-right,
    // top-left. The second form takes the transform's placement already worked out.
    void WorldCorners(Vec3 out[4]) const;
    void WorldCorners(const WorldPlacement& placement, Vec3 out[4]) const;
    Rect2 bounds() const;                          // axis-aligned world box
    bool IsVisibleFrom(const Camera& cam) const;  // frustum test of the bounds

    // Listed with the scene while enabled (Scene::Registered), so drawing need not walk the
    // hierarchy.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
