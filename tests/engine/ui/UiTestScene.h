// A small scene for the drawing and UI tests and the render benchmark: a camera, three
// overlapping sprites, a canvas with a label, a button and a half-transparent panel.
//
// Layout at 540 x 960 pixels (camera half-height 5: 96 pixels a world unit; canvas
// 1080 x 1920 at scale 0.5):
//   sprites of 1 x 1 unit on y = 0, the screen row 480:
//     red   order 2 at x = 0     covers pixels x 222..318
//     green order 1 at x = 0.5   covers 270..366 (made after red, drawn under it)
//     blue  order 2 at x = -0.5  covers 174..270 (same order as red, later: on top)
//   button (orange) pixels x 170..370, y 718..818
//   panel  (white in a group at opacity 0.5) pixels x 120..420, y 117..267
//   label "SCORE" pixels x 170..370, y 30..80
#pragma once
#include <memory>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"

namespace UiTest {

using namespace Corvala::Engine;

constexpr int kW = 540, kH = 960;
constexpr Color kClear{0.1f, 0.2f, 0.4f, 1};

inline std::shared_ptr<Sprite> FlatSprite(uint8_t grey) {
    Image img(10, 10);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = grey;
        img.rgba[i + 3] = 255;
    }
    return Sprite::Make("flat", std::move(img), 10);  // 1 x 1 world unit
}

struct Handles {
    SpriteDrawer* red = nullptr;
    SpriteDrawer* green = nullptr;
    SpriteDrawer* blue = nullptr;
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    PanelGroup* panelGroup = nullptr;
    UiImage* panel = nullptr;
    Text* label = nullptr;
};

inline UiElement* AddElement(SceneObject* o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* e = o->Add<UiElement>();
    e->Place(anchor, pos, size);
    return e;
}

inline void Build(Scene& s, Handles& h) {
    auto* camObj = s.CreateObject("Main Camera");
    camObj->transform()->SetPosition({0, 0, -10});
    auto* cam = camObj->Add<Camera>();
    cam->clearColor = kClear;

    auto white = FlatSprite(255);
    auto grey = FlatSprite(200);
    auto sprite = [&](const char* name, std::shared_ptr<Sprite> sp, float x, Color c, int order) {
        auto* o = s.CreateObject(name);
        o->transform()->SetPosition({x, 0, 0});
        auto* r = o->Add<SpriteDrawer>();
        r->sprite = std::move(sp);
        r->color = c;
        r->drawOrder = order;
        return r;
    };
    h.red = sprite("Red", white, 0, {1, 0, 0, 1}, 2);
    h.green = sprite("Green", grey, 0.5f, {0, 1, 0, 1}, 1);
    h.blue = sprite("Blue", white, -0.5f, {0, 0, 1, 1}, 2);

    auto* canvasObj = s.CreateObject("Canvas");
    h.canvas = canvasObj->Add<Canvas>();

    auto* label = s.CreateObject("Label", canvasObj);
    AddElement(label, {0.5f, 1}, {0, -110}, {400, 100});
    h.label = label->Add<Text>();
    h.label->text = "SCORE";
    h.label->fontSize = 80;

    auto* button = s.CreateObject("Button", canvasObj);
    AddElement(button, {0.5f, 0.2f}, {0, 0}, {400, 200});
    button->Add<UiImage>()->color = {1, 0.5f, 0, 1};
    h.button = button->Add<Button>();
    auto* caption = s.CreateObject("Caption", button);
    caption->Add<UiElement>()->Stretch();
    caption->Add<Text>()->text = "Play";

    auto* panel = s.CreateObject("Panel", canvasObj);
    AddElement(panel, {0.5f, 0.8f}, {0, 0}, {600, 300});
    h.panelGroup = panel->Add<PanelGroup>();
    h.panelGroup->alpha = 0.5f;
    h.panel = panel->Add<UiImage>();
}

}  // namespace UiTest
