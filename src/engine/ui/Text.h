// A text label drawn inside its element's rectangle: one line, vertically centred.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderList.h"

namespace Corvala::Engine {

class Text : public Component {
public:
    std::string text;
    float fontSize = 48;  // glyph height in canvas units (reference pixels)
    Color color = Color::White();
    TextAlign alignment = TextAlign::Center;
    bool takesPointer = false;  // labels let presses through to what is under them

    // Listed with the scene while enabled (Scene::Registered), so a pointer ray tests only
    // live elements instead of walking the canvases.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
