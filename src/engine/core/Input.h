// Touches. Positions are screen pixels, origin at the top-left corner, y down.
// The screen may be a part of the window (a column in a wide one): the platform hands in
// window pixels and they are moved into the screen's, a point beside the screen onto its
// nearer side edge.
// A touch that comes down in a frame is Began in that frame; one lifted is Ended in the
// frame it lifts and gone the frame after. Down and up within one frame are spread over two
// frames, so no tap is lost.
#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace Corvala::Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    // Raw pointer events from the platform, in window pixels, applied at the next frame's
    // input step.
    void PointerDown(int id, Vec2 pos);
    void PointerMove(int id, Vec2 pos);
    void PointerUp(int id, Vec2 pos);
    void BeginFrame();
    const std::vector<Touch>& touches() const { return touches_; }
    // Where the screen lies in the window; the whole window until set.
    void SetScreenArea(const Rect2& area) { area_ = area; }

private:
    Vec2 ToScreen(Vec2 windowPos) const;

    struct Event {
        enum Kind { Down, Move, Up } kind;
        int id;
        Vec2 pos;
    };
    std::vector<Event> queue_;
    std::vector<Event> later_;    // scratch: ups held back one frame
    std::vector<int> begunNow_;   // scratch: fingers that came down this frame
    std::vector<Touch> touches_;
    Rect2 area_{{0, 0}, {-1, -1}};  // empty: the screen is the window
};

class Input {
public:
    static int TouchCount();
    static Touch TouchAt(int index);
    static const std::vector<Touch>& touches();
};

class Screen {
public:
    static int width();
    static int height();
};

}  // namespace Corvala::Engine
