// A text label drawn inside its element's rectangle: one line, vertically centred.
#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RenderList.h"

namespace Corvala::Engine {

class Text : public Component {
public:
    std::string text;
    float fontSize = 48;  // glyph height in canvas units (reference pixels)
    Color color = Color::White();
    TextAlign alignment = TextAlign::Center;
    bool raycastTarget = false;  // labels let presses through to what is under them
};

}  // namespace Corvala::Engine
