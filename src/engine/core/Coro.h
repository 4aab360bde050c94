// The one place that names the coroutine header: the browser toolchain only has the
// experimental one.
#pragma once
#if defined(__EMSCRIPTEN__) || (defined(__clang__) && __clang_major__ < 15 && !__has_include(<coroutine>))
#include <experimental/coroutine>
namespace Corvala::Engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace Corvala::Engine::coro
#else
#include <coroutine>
namespace Corvala::Engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace Corvala::Engine::coro
#endif
