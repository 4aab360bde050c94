// Start-up, measured on fresh processes, and the window's peak memory.
//
// - Headless and screenshot: the skerrit binary next to this bench, run for one frame
//   (`--headless --frames 1`, `--screenshot F --frames 1`), from spawn to exit.
// - Window: the skerrit binary as a player starts it, from spawn to the first frame shown
//   (a preloaded probe, bench/window/PresentProbe.cpp, notes the time and ends it). The
//   baselines, an empty window with the default renderer and with SDL's software one (what a
//   machine without a GPU would give an empty window), are a small program timed the same way.
// - Window memory: this bench started again as a child that runs the desktop app as skerrit
//   does (RunGameApp), with SDL's software renderer, tapping the right half every
//   fifteen frames after the first thirty, for 300 frames; its peak resident memory. "blank"
//   runs the same window with nothing drawn (SDL's renderer kept, its drawing calls dropped),
//   the baseline.
// - Window CPU: the same child left on its opening view (or tapped once into the spikes and
//   left on the game over), its CPU time (every thread: a GL driver's too) over ten seconds
//   of wall time once it has settled, and the frames shown a second.
// The window benches need a display (run under xvfb-run); without one they are skipped.
#include <benchmark/benchmark.h>

#if SKERRIT_HAVE_SDL
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "app/sdl/GameApp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// What a child run does, from SKERRIT_BENCH_CHILD: "memory", "blank", "cpu" or "gameover".
struct ChildRun {
    std::string mode;
    int fd = -1;                       // where the child writes its one result line
    std::atomic<int> presents = 0;     // reset from SDL's timer thread
    double cpuFrom = 0, wallFrom = 0;  // "cpu": at the first frame counted
};
ChildRun* g_child = nullptr;

void Report(const std::string& line) {
    std::string l = line + "\n";
    if (write(g_child->fd, l.data(), l.size()) < 0) {}
    _exit(0);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool Blank() { return g_child && g_child->mode == "blank"; }

}  // namespace

// The child's probes: the app's own calls to SDL land here first (this bench defines them),
// then go on to SDL's. Outside a child run they only pass the calls on.
namespace {

// After each frame shown, by a renderer or (without a GPU) the window's own surface.
void Presented(SDL_Window* w) {
    if (!g_child) return;
    int n = ++g_child->presents;
    if (g_child->mode == "cpu" || g_child->mode == "gameover") {
        // Timed from the first frame shown, since a frame that shows the same picture is not
        // shown: from 2 s to 12 s at the opening; at the game over (a tap on the left at 1 s
        // hops into the spikes' reach, the screen settles by 8 s), from 8 s to 18 s.
        if (n != 1) return;
        const bool over = g_child->mode == "gameover";
        if (over) {
            SDL_AddTimer(
                1000,
                [](Uint32, void* p) -> Uint32 {
                    auto* win = static_cast<SDL_Window*>(p);
                    int ww = 1, wh = 1;
                    SDL_GetWindowSize(win, &ww, &wh);
                    PushMouse(SDL_MOUSEBUTTONDOWN, ww / 4, wh / 2);
                    PushMouse(SDL_MOUSEBUTTONUP, ww / 4, wh / 2);
                    return 0;
                },
                w);
        }
        SDL_AddTimer(
            over ? 8000 : 2000,
            [](Uint32, void*) -> Uint32 {
                g_child->cpuFrom = CpuSeconds();
                g_child->wallFrom = double(NowNs()) * 1e-9;
                g_child->presents = 0;
                return 0;
            },
            nullptr);
        SDL_AddTimer(
            over ? 18000 : 12000,
            [](Uint32, void*) -> Uint32 {
                const double span = double(NowNs()) * 1e-9 - g_child->wallFrom;
                Report(std::to_string((CpuSeconds() - g_child->cpuFrom) / span) + " " +
                       std::to_string(double(g_child->presents) / span));
                return 0;
            },
            nullptr);
        return;
    }
    int ww = 1, wh = 1;
    if (w) SDL_GetWindowSize(w, &ww, &wh);
    if (n > 30 && n % 15 == 0) PushMouse(SDL_MOUSEBUTTONDOWN, ww * 3 / 4, wh / 2);
    if (n > 30 && n % 15 == 1) PushMouse(SDL_MOUSEBUTTONUP, ww * 3 / 4, wh / 2);
    // A frame that shows the same picture is not shown: the game over may show none at all.
    if (n == 1)
        SDL_AddTimer(
            8000,
            [](Uint32, void*) -> Uint32 {
                Report(std::to_string(BenchMemory::ReadStatusKb("VmHWM:")));
                return 0;
            },
            nullptr);
    if (n >= 300) Report(std::to_string(BenchMemory::ReadStatusKb("VmHWM:")));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* r) {
    static auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(r);
    Presented(SDL_RenderGetWindow(r));
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* w) {
    static auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(w);
    Presented(w);
    return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int n) {
    static auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(w, rects, n);
    Presented(w);
    return result;
}

extern "C" int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx,
                                  int ni) {
    static auto real =
        Real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>("SDL_RenderGeometry");
    return Blank() ? 0 : real(r, t, v, nv, idx, ni);
}

// The blank window keeps SDL's renderer (whose drawing is dropped) instead of handing its
// surface to the compositor: neither the software renderer nor OpenGL on the CPU is seen.
extern "C" int SDL_GetRendererInfo(SDL_Renderer* r, SDL_RendererInfo* info) {
    static auto real = Real<int (*)(SDL_Renderer*, SDL_RendererInfo*)>("SDL_GetRendererInfo");
    const int result = real(r, info);
    if (Blank() && result == 0) {
        info->flags &= ~Uint32(SDL_RENDERER_SOFTWARE);
        info->name = "blank";
    }
    return result;
}

extern "C" int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
    static auto real = Real<int (*)(SDL_Renderer*, const SDL_FRect*)>("SDL_RenderFillRectF");
    return Blank() ? 0 : real(r, rect);
}

extern "C" int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst) {
    static auto real = Real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*)>("SDL_RenderCopyF");
    return Blank() ? 0 : real(r, t, src, dst);
}

namespace {

// In a child run only BM_ChildRun is registered; it runs the app and never returns.
void BM_ChildRun(benchmark::State& state) {
    Corvala::Skerrit::App::CliOptions o;
    if (const char* size = std::getenv("SKERRIT_BENCH_SIZE")) std::sscanf(size, "%dx%d", &o.width, &o.height);
    o.storeDir = (fs::temp_directory_path() / ("skerrit-bench-store-" + std::to_string(getpid()))).string();
    for (auto _ : state) {
        int code = Corvala::Skerrit::App::RunGameApp(o);
        fs::remove_all(o.storeDir);
        Report("failed " + std::to_string(code));
    }
}

const bool g_childRegistered = [] {
    const char* mode = std::getenv("SKERRIT_BENCH_CHILD");
    const char* fd = std::getenv("SKERRIT_BENCH_FD");
    if (!mode || !fd) return false;
    g_child = new ChildRun{mode, std::atoi(fd)};
    benchmark::RegisterBenchmark("BM_ChildRun", BM_ChildRun)->Iterations(1);
    return true;
}();

struct Spawned {
    pid_t pid = -1;
    int readFd = -1;
};

// Starts `argv` with `extraEnv` added, its output to /dev/null; with `pipeResult` the child's
// SKERRIT_BENCH_FD is the write end of a pipe whose read end is returned.
Spawned Spawn(const std::vector<std::string>& argv, std::vector<std::string> extraEnv, bool pipeResult) {
    Spawned s;
    int fds[2] = {-1, -1};
    if (pipeResult) {
        if (pipe(fds) != 0) return s;
        extraEnv.push_back("SKERRIT_BENCH_FD=" + std::to_string(fds[1]));
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> a, en;
    for (auto& x : argv) a.push_back(const_cast<char*>(x.c_str()));
    a.push_back(nullptr);
    for (auto& x : env) en.push_back(const_cast<char*>(x.c_str()));
    en.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (pipeResult) posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&s.pid, a[0], &actions, nullptr, a.data(), en.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pipeResult) {
        close(fds[1]);
        s.readFd = fds[0];
    }
    return s;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fd);
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Spawn to exit of the skerrit binary with these arguments.
void TimeBinary(benchmark::State& state, std::vector<std::string> args) {
    std::string exe = (BenchDir() / "skerrit").string();
    if (!fs::exists(exe)) {
        state.SkipWithError("no skerrit binary beside the bench");
        return;
    }
    args.insert(args.begin(), exe);
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Spawned s = Spawn(args, {}, false);
        int code = s.pid > 0 ? Wait(s.pid) : -1;
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (code != 0) {
            state.SkipWithError("skerrit failed");
            return;
        }
        state.SetIterationTime(t);
        ms.push_back(t * 1e3);
    }
    state.counters["median_ms"] = Median(ms);
}

void BM_StartHeadless(benchmark::State& state) { TimeBinary(state, {"--headless", "--frames", "1"}); }
BENCHMARK(BM_StartHeadless)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_StartScreenshot(benchmark::State& state) {
    std::string png = (fs::temp_directory_path() / ("skerrit-bench-" + std::to_string(getpid()) + ".png")).string();
    TimeBinary(state, {"--screenshot", png, "--frames", "1"});
    fs::remove(png);
}
BENCHMARK(BM_StartScreenshot)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

// Runs one child; returns its result line, or "" when it failed.
std::string RunChild(const std::string& mode, const std::string& size, bool software = false) {
    std::vector<std::string> env = {"SKERRIT_BENCH_CHILD=" + mode};
    if (!size.empty()) env.push_back("SKERRIT_BENCH_SIZE=" + size);
    if (software) env.push_back("SDL_RENDER_DRIVER=software");
    Spawned s = Spawn({fs::read_symlink("/proc/self/exe").string(), "--benchmark_filter=^BM_ChildRun"}, env, true);
    if (s.pid <= 0) return "";
    std::string line = ReadAll(s.readFd);
    Wait(s.pid);
    if (line.empty() || line.rfind("failed", 0) == 0) return "";
    return line;
}

// range(0): 0 an empty SDL window (the baseline), 1 the game's window, 2 an empty window
// with SDL's software renderer (SDL_RENDER_DRIVER=software: the baseline without a GPU).
// range(1), the game only: 0 its first launch (new saves each time), 1 a later one (the saves
// and notes of a launch before, closed as a player closes it).
// Each is a program of its own: the skerrit binary beside this bench as a player starts it
// (on saves of its own), or skerrit_blank_window. Timed from spawning it to its first frame
// shown, which the preloaded skerrit_present_probe writes down before it ends the program.
void BM_StartWindow(benchmark::State& state) {
    if (!HaveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const int64_t which = state.range(0);
    const fs::path probe = BenchDir() / "skerrit_present_probe.so";
    const fs::path exe = BenchDir() / (which == 1 ? "skerrit" : "skerrit_blank_window");
    if (!fs::exists(probe) || !fs::exists(exe)) {
        state.SkipWithError("no skerrit_present_probe.so or window program beside the bench");
        return;
    }
    const fs::path store = fs::temp_directory_path() / ("skerrit-bench-start-" + std::to_string(getpid()));
    std::vector<std::string> argv = {exe.string()};
    if (which == 1) argv.insert(argv.end(), {"--size", "540x960", "--store", store.string()});
    std::vector<std::string> env = {"LD_PRELOAD=" + probe.string()};
    if (which == 2) env.push_back("SDL_RENDER_DRIVER=software");
    const bool later = state.range(1) != 0;
    fs::remove_all(store);
    if (later) {  // a launch before, closed as the window manager closes it (SDL hears a quit)
        Spawned first = Spawn(argv, {}, false);
        if (first.pid > 0) {
            usleep(1500 * 1000);
            kill(first.pid, SIGTERM);
            Wait(first.pid);
        }
    }
    std::vector<double> ms;
    for (auto _ : state) {
        if (!later) fs::remove_all(store);
        long long t0 = NowNs();
        Spawned s = Spawn(argv, env, true);
        std::string line = s.pid > 0 ? ReadAll(s.readFd) : "";
        if (s.pid > 0) Wait(s.pid);
        if (line.empty()) {
            state.SkipWithError("the window did not open");
            return;
        }
        double t = double(std::stoll(line) - t0) * 1e-9;
        state.SetIterationTime(t);
        ms.push_back(t * 1e3);
    }
    fs::remove_all(store);
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_StartWindow)
    ->ArgNames({"game", "later"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// range(0): 0 draws nothing (the baseline), 1 draws; range(1): window height (540 x 960 or
// 1080 x 1920); range(2): 1 SDL's software renderer, 0 its default (a GPU's, or under Xvfb
// OpenGL on the CPU). peak_MB is the child's peak resident memory.
void BM_WindowPeakMemory(benchmark::State& state) {
    if (!HaveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::string size = state.range(1) == 1920 ? "1080x1920" : "540x960";
    double kb = 0;
    for (auto _ : state) {
        std::string line = RunChild(state.range(0) ? "memory" : "blank", size, state.range(2) != 0);
        if (line.empty()) {
            state.SkipWithError("the window did not open");
            return;
        }
        kb = double(std::stoll(line));
    }
    state.counters["peak_MB"] = kb / 1024.0;
}
BENCHMARK(BM_WindowPeakMemory)
    ->ArgNames({"drawn", "h", "sw"})
    ->ArgsProduct({{0, 1}, {960, 1920}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// range(0): window height (540 x 960 or 1080 x 1920); range(1): 1 SDL's software renderer,
// 0 its default; range(2): 0 the opening, 1 the game over. cores: CPU seconds a second; fps:
// frames shown a second (a frame that shows the same picture is not shown).
void BM_WindowCpu(benchmark::State& state) {
    if (!HaveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::string size = state.range(0) == 1920 ? "1080x1920" : "540x960";
    double cores = 0, fps = 0;
    for (auto _ : state) {
        std::string line = RunChild(state.range(2) ? "gameover" : "cpu", size, state.range(1) != 0);
        if (line.empty() || std::sscanf(line.c_str(), "%lf %lf", &cores, &fps) != 2) {
            state.SkipWithError("the window did not open");
            return;
        }
    }
    state.counters["cores"] = cores;
    state.counters["fps"] = fps;
}
BENCHMARK(BM_WindowCpu)
    ->ArgNames({"h", "sw", "over"})
    ->ArgsProduct({{960, 1920}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
#endif
