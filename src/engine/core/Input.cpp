#include "engine/core/Input.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

InputState::InputState() {
    constexpr size_t kFingers = kMaxFingers;
    queue_.reserve(kFingers);
    later_.reserve(kFingers);
    begunNow_.reserve(kFingers);
    touches_.reserve(kFingers);
}

Vec2 InputState::ToScreen(Vec2 p) const {
    // A maximum left of the minimum, as in the default area, means no area is set, and window
    // pixels pass through unchanged. With an area from x 100 to 500, a point at x 50 becomes -50
    // and is then clamped to 0.
    if (area_.max.x < area_.min.x) return p;
    const float w = area_.max.x - area_.min.x, h = area_.max.y - area_.min.y;
    Vec2 s{p.x - area_.min.x, p.y - area_.min.y};
    // Beside the screen counts as its nearer edge, so a press there is on that half. A point
    // above or below (a lift sent far away, so that it clicks nothing) stays where it is.
    if (s.y >= 0 && s.y <= h) s.x = std::clamp(s.x, 0.f, w);
    return s;
}

void InputState::PointerDown(int id, Vec2 pos) { queue_.push_back({Event::Down, id, ToScreen(pos)}); }
void InputState::PointerMove(int id, Vec2 pos) { queue_.push_back({Event::Move, id, ToScreen(pos)}); }
void InputState::PointerUp(int id, Vec2 pos) { queue_.push_back({Event::Up, id, ToScreen(pos)}); }

void InputState::BeginFrame() {
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    auto& later = later_;
    auto& begunNow = begunNow_;
    later.clear();
    begunNow.clear();
    // Both searches below are over at most kMaxFingers touches.
    int held = int(touches_.size());
    for (auto& e : queue_) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
        bool began = std::find(begunNow.begin(), begunNow.end(), e.id) != begunNow.end();
        switch (e.kind) {
            case Event::Down:
                if (it == touches_.end() && held < kMaxFingers) {
                    touches_.push_back({e.id, e.pos, TouchPhase::Began});
                    begunNow.push_back(e.id);
                    ++held;
                }
                break;
            case Event::Move:
                if (it != touches_.end()) {
                    it->position = e.pos;
                    if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
                }
                break;
            case Event::Up:
                if (began) {
                    later.push_back(e);  // let the Began phase be seen first
                } else if (it != touches_.end()) {
                    if (it->phase != TouchPhase::Ended) --held;
                    it->position = e.pos;
                    it->phase = TouchPhase::Ended;
                }
                break;
        }
    }
    queue_.swap(later);  // both keep their storage for the next frames
}

int Input::TouchCount() { return int(Runtime::Current().input().touches().size()); }
Touch Input::TouchAt(int i) { return Runtime::Current().input().touches().at(size_t(i)); }
const std::vector<Touch>& Input::touches() { return Runtime::Current().input().touches(); }

int Screen::width() { return Runtime::Current().screenWidth(); }
int Screen::height() { return Runtime::Current().screenHeight(); }

}  // namespace Corvala::Engine
