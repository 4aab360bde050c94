// Loaded into a window program by the start bench (LD_PRELOAD): the first frame it shows, by
// a renderer or into the window's surface, writes the steady clock's nanoseconds as one line
// to the descriptor named by SKERRIT_BENCH_FD, and the program ends there.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Shown() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // the clock std::chrono::steady_clock reads
    const char* fd = std::getenv("SKERRIT_BENCH_FD");
    if (!fd) return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    if (write(std::atoi(fd), line, size_t(n)) < 0) {}
    _exit(0);
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* r) {
    static auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(r);
    Shown();
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* w) {
    static auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(w);
    Shown();
    return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int n) {
    static auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(w, rects, n);
    Shown();
    return result;
}
