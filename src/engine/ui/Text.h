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
    // A rim of this colour round the glyphs, outlineWidth canvas units wide, so the label reads
    // over a busy background; none while the width or the colour's alpha is 0.
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    // Drawn smaller than this, in canvas units once its elements' scales apply (a card shrunk
    // to the side of a carousel), it is left out: too small to read.
    float smallest = 0;

    // Listed with the scene while enabled (Scene::Registered), so a pointer ray tests only
    // live elements instead of walking the canvases.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace Corvala::Engine
