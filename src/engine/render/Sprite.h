// Pictures and the component that draws one in the world.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"

namespace Corvala::Engine {

// A named picture with its scale in the world: pixelsPerUnit pixels make one world unit.
// Its pixels may be drawn only when first asked for (MakeLater): its size is known from the
// start, so placing it in the world never needs them, and a picture no frame shows (a headless
// run shows none) is never made. A render list carries the sprite, not its pixels, so a
// renderer asks for them only for what it really draws; a renderer that keeps its own copy
// (a texture) may let the pixels go, and they are drawn again if ever asked for.
struct Sprite : std::enable_shared_from_this<Sprite> {
    std::string name;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};     // fraction of the picture, from its bottom-left corner
    int width = 0, height = 0;  // in pixels
    // The same picture made larger (any size, the same world size): a frame that shows this
    // sprite at more than half as large again as its own pixels draws that one instead, and
    // so on up, so a picture made in code is never enlarged to blocks.
    std::shared_ptr<const Sprite> larger;

    Sprite();
    Sprite(const Sprite&) = delete;  // an id names one picture
    Sprite& operator=(const Sprite&) = delete;

    // Never shared with another sprite of this process, even one made later at the same address.
    uint64_t id() const { return id_; }
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    // The pixels, drawn now if they were not yet; null for a sprite without a picture.
    const Image* pixels() const;
    bool hasPicture() const { return image_ || draw_; }
    bool drawn() const { return image_ != nullptr; }
    // The one colour of a small picture (64 pixels at most) that is one colour throughout, so
    // it can be drawn as a plain fill. Worked out once; larger pictures are never drawn for it.
    bool OneColor(Color& out) const;
    // Frees the pixels, which pixels() then draws again, the same, from what made them. Only a
    // picture that can be drawn again (MakeLater) lets go; its one colour and id stay. True
    // when the pixels went.
    bool LetPixelsGo() const;
    // How many pictures of MakeLater sprites this process has drawn.
    static long long PicturesDrawn();

    static std::shared_ptr<Sprite> Make(std::string name, Image img, float pixelsPerUnit);
    // `draw` must make a picture of width x height.
    static std::shared_ptr<Sprite> MakeLater(std::string name, int width, int height, std::function<Image()> draw,
                                             float pixelsPerUnit);

private:
    uint64_t id_;
    mutable std::shared_ptr<const Image> image_;
    mutable std::function<Image()> draw_;
    mutable int8_t oneColor_ = -1;  // unknown, no, yes
    mutable Color color_;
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
    Rect2 bounds() const;                         // axis-aligned world box
    bool IsVisibleFrom(const Camera& cam) const;  // frustum test of the bounds

    // Listed with the scene while enabled (Scene::Registered), so drawing need not walk the
    // hierarchy.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
