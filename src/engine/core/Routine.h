// Resumable routines on C++20 coroutines.
//
//   Routine Blink(Renderer* r) { for (;;) { r->Toggle(); co_await WaitSeconds{0.5f}; } }
//   component->StartRoutine(Blink(r));
//
// Waits: NextFrame (resumes in the routine step of the next frame), WaitSeconds
// (game time: holds while the time scale is 0), WaitRealSeconds (real time), and
// co_await of another Routine (runs it to its end first).
#pragma once
#include <exception>
#include <utility>

#include "engine/core/Coro.h"

namespace Corvala::Engine {

struct NextFrame {};
struct WaitSeconds {
    float seconds;
};
struct WaitRealSeconds {
    float seconds;
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    // Shared by a routine and every routine it awaits.
    struct State {
        enum class Wait { None, Frame, GameTime, RealTime };
        Handle leaf;  // the innermost routine, the one to resume
        Wait wait = Wait::None;
        double until = 0;
        long long frame = 0;
        bool handOver = false;  // leaf changed to a routine that runs on at once

        // Runs the routine's current stretch, passing between a routine and the ones it awaits
        // in this loop rather than by symmetric transfer: that needs wasm tail calls, which
        // many phone browsers lack. The stack stays flat however many awaits end at once.
        void Resume() {
            do {
                handOver = false;
                leaf.resume();
            } while (handOver);
        }
    };

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle h) noexcept {
            auto& p = h.promise();
            if (p.continuation) {
                p.state->leaf = p.continuation;
                p.state->handOver = true;
            }
        }
        void await_resume() noexcept {}
    };

    struct WaitAwaiter {
        State::Wait kind;
        double amount;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        State* state = nullptr;
        Handle continuation;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        WaitAwaiter await_transform(NextFrame) { return {State::Wait::Frame, 0}; }
        WaitAwaiter await_transform(WaitSeconds w) { return {State::Wait::GameTime, w.seconds}; }
        WaitAwaiter await_transform(WaitRealSeconds w) { return {State::Wait::RealTime, w.seconds}; }
        Routine&& await_transform(Routine&& r) { return std::move(r); }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

    // Awaiting a routine from another runs it inside the same state.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    void await_suspend(Handle parent) noexcept {
        auto& child = h_.promise();
        child.state = parent.promise().state;
        child.continuation = parent;
        child.state->leaf = h_;
        child.state->handOver = true;
    }
    void await_resume() const noexcept {}

private:
    Handle h_;
};

}  // namespace Corvala::Engine
