// Touches. Positions are screen pixels, origin at the top-left corner, y down.
// The screen may be a part of the window (a column in a wide one): the platform hands in
// window pixels and they are moved into the screen's, a point beside the screen onto its
// nearer side edge.
// A touch that comes down in a frame is Began in that frame; one lifted is Ended in the
// frame it lifts and gone the frame after. Down and up within one frame are spread over two
// frames, so no tap is lost.
#pragma once
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace Corvala::Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Pointers from this id up stand in for a finger on the game alone (a key pressing a half of
// the screen): they are touches like any other, but the UI never sees them.
inline constexpr int kGameOnlyPointer = 1 << 20;

struct Touch {
    int id = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

// A raw pointer event not yet applied to the touches.
struct PointerEvent {
    enum Kind { Down, Move, Up } kind;
    int id;
    Vec2 pos;
};

class InputState {
public:
    using Event = PointerEvent;
    // Fingers held at once, as a phone's screen tracks them: a finger that comes down while
    // this many are held is not seen, nor its moves and lift. Keeps a frame's work linear in
    // its events however many arrive.
    static constexpr int kMaxFingers = 10;

    InputState();  // room for a few fingers from the start: input allocates nothing in play
    // Raw pointer events from the platform, in window pixels, applied at the next frame's
    // input step.
    void PointerDown(int id, Vec2 pos);
    void PointerMove(int id, Vec2 pos);
    void PointerUp(int id, Vec2 pos);
    void BeginFrame();
    const std::vector<Touch>& touches() const { return touches_; }
    // Where the screen lies in the window; the whole window until set.
    void SetScreenArea(const Rect2& area) { area_ = area; }

    // What carries over to the next frame: the events waiting and the touches held. A replay
    // of one scene starts from them as the recording found them.
    const std::vector<Event>& queued() const { return queue_; }
    void Restore(std::vector<Event> queued, std::vector<Touch> touches) {
        queue_ = std::move(queued);
        touches_ = std::move(touches);
    }

private:
    Vec2 ToScreen(Vec2 windowPos) const;

    std::vector<Event> queue_;
    std::vector<Event> later_;   // scratch: ups held back one frame
    std::vector<int> begunNow_;  // scratch: fingers that came down this frame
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
