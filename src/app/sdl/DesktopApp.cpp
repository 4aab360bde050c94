#include "app/sdl/DesktopApp.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIdentity.h"
#include "app/core/HostControls.h"
#include "app/core/ShareOffer.h"
#include "app/sdl/DrawingChoice.h"
#include "app/sdl/FramePacer.h"
#include "app/sdl/SdlAudioOutput.h"
#include "app/sdl/SdlGamepads.h"
#include "app/sdl/SdlRenderBackend.h"
#include "app/sdl/SoftwareGl.h"
#include "app/sdl/TextPictures.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderList.h"
#include "engine/render/SoftwareCompositor.h"

namespace Corvala::Skerrit::App {

namespace {

// The mouse among the fingers: SDL gives fingers ids of their own, never this one.
constexpr int64_t kMouseHost = INT64_MIN;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The byte order of a window surface the compositor can draw into, if it is one.
bool SurfaceOrder(const SDL_Surface* s, Engine::SoftwareCompositor::Order& order) {
    if (!s || s->format->BytesPerPixel != 4 || s->format->Gmask != 0x0000ff00) return false;
    if (s->format->Rmask == 0x00ff0000 && s->format->Bmask == 0x000000ff) {
        order = Engine::SoftwareCompositor::Order::Bgra;
        return true;
    }
    if (s->format->Rmask == 0x000000ff && s->format->Bmask == 0x00ff0000) {
        order = Engine::SoftwareCompositor::Order::Rgba;
        return true;
    }
    return false;
}

// What the current GL context draws with ("llvmpipe (LLVM 15.0.6, 256 bits)"), or "".
std::string GlRendererName() {
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get ? get(GL_RENDERER) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Opens SDL's video. Left to itself SDL falls back to its offscreen driver, which opens
// "windows" nobody sees: without a named driver only a real display counts. With no display
// server named, only the console (KMSDRM) is tried, so the Wayland client prints nothing.
struct SdlVideo {
    bool ok = false;
    SdlVideo() {
        // The window's class (X11) and app id (Wayland), read as video starts, match the
        // launcher's StartupWMClass and file name: the dock shows the running window under
        // the launcher's icon. A value the player set is kept.
        setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
        bool named = HasEnv("SDL_VIDEODRIVER");
        if (!named && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (ok && !named) {
            std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                ok = false;
            }
        }
    }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A list drawn for a larger screen, scaled and centred into a width x height target (the
// replay's window shown in a smaller one, drawn by the compositor).
void FitListInto(Engine::RenderList& list, int width, int height) {
    if (list.width <= 0 || list.height <= 0 || (list.width == width && list.height == height)) return;
    const float s = std::min(float(width) / float(list.width), float(height) / float(list.height));
    const Engine::Vec2 off{(float(width) - float(list.width) * s) / 2, (float(height) - float(list.height) * s) / 2};
    for (Engine::DrawItem& item : list.items) {
        for (Engine::Vec2& c : item.corners) c = {off.x + c.x * s, off.y + c.y * s};
        item.fontPx *= s;
    }
    list.width = width;
    list.height = height;
}

}  // namespace

WindowSize FitWindow(int width, int height, int roomWidth, int roomHeight) {
    if (width <= roomWidth && height <= roomHeight) return {width, height};
    if (roomWidth <= 0 || roomHeight <= 0) return {width, height};
    const double s = std::min(double(roomWidth) / width, double(roomHeight) / height);
    return {std::max(1, int(width * s)), std::max(1, int(height * s))};
}

bool DisplayAvailable() {
    SdlVideo v;
    if (!v.ok || SDL_GetNumVideoDisplays() <= 0) return false;
    // Found: video stays up for the process, so the window opened next (and any later check)
    // finds it running instead of connecting to the display server again.
    static const bool kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)kept;
    return true;
}

struct DesktopApp::Impl {
    DesktopOptions options;
    World* world = nullptr;
    SdlVideo video;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderBackend> backend;
    // Without a GPU the window's own surface is drawn by the compositor: SDL's software
    // renderer would go through its slow generic blits, and OpenGL on the CPU costs several
    // cores at full screen.
    bool surfaceMode = false;
    SDL_Renderer* retiring = nullptr;  // a renderer given up for the surface: destroyed after the first frame
    // A CPU-drawn OpenGL whose driver says it waits for the display: its presents are watched,
    // and it is given up for the surface if none waits.
    bool watchGl = false;
    // What this launch learned of the machine, written beside the saves after the first frame:
    // -1 nothing (a named driver, or no renderer tried), 0 a GPU draws, 1 only a CPU.
    int learnedCpuOnly = -1;
    std::vector<std::string> renderNodes;
    bool audioTried = false;                    // sound opens after the first frame is shown
    const SDL_Surface* shownSurface = nullptr;  // the surface the last frame was drawn into
    bool showAgain = false;                     // the window lost what it showed: a whole frame
    Engine::RepeatedFrame repeated;             // the GPU's last frame
    Engine::SoftwareCompositor compositor;
    std::unique_ptr<TextPictures> texts;
    FramePacer pacer;
    bool vsync = false;  // the renderer was made to wait for the display
    Engine::RenderList list;
    SdlAudioOutput audio;
    uint64_t lastCounter = 0;
    std::unique_ptr<HostControls> controls;  // fingers, keys and the pause, as the page has them
    std::unique_ptr<SdlGamepads> pads;
    std::unique_ptr<ShareOffer> share;  // "share" at a new best's game over
    const char* note = nullptr;         // said under it for a moment after a press
    double noteUntil = 0;
    bool mouseDown = false;
    bool playbackPaused = false;  // P or Escape while a replay plays: its frames wait
    bool playbackFailed = false;
    bool playbackEnded = false;
    bool userQuit = false;  // playback: the window was closed (the replay may have quit the world)

    ~Impl() {
        backend.reset();
        audio.Close();
        if (retiring) SDL_DestroyRenderer(retiring);
        if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
        if (window) SDL_DestroyWindow(window);
    }

    void OutputSize(int& w, int& h) const {
        if (surfaceMode) {
            SDL_GetWindowSizeInPixels(window, &w, &h);
            return;
        }
        if (SDL_GetRendererOutputSize(sdlRenderer, &w, &h) != 0 || w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
    }

    bool ready() const { return backend || surfaceMode; }

    // Makes the window's renderer, or (without a GPU) readies its surface for the compositor.
    // Empty on success, else what failed. Logs nothing: the scene is built meanwhile.
    std::string OpenRenderer(bool wantVsync) {
        // A window surface is then plain X11 shared memory, not a texture that SDL would draw
        // through a GL driver (on a machine without a GPU, a CPU rasteriser on every core).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool driverNamed = named && *named;
        renderNodes = RenderNodes("/dev/dri");
        if (ChooseDrawing(renderNodes, ReadDrawingNote(options.drawingNote), driverNamed) == Drawing::Surface) {
            Engine::SoftwareCompositor::Order order;
            if (SurfaceOrder(SDL_GetWindowSurface(window), order)) {
                surfaceMode = true;
                return {};
            }
        }
        if (!driverNamed) learnedCpuOnly = 0;
        Uint32 flags = SDL_RENDERER_ACCELERATED | (wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        sdlRenderer = SDL_CreateRenderer(window, -1, flags);
        if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, 0);  // any renderer will do
        if (!sdlRenderer) return std::string("cannot create a renderer: ") + SDL_GetError();
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(sdlRenderer, &info) != 0) return {};
        if (info.flags & SDL_RENDERER_SOFTWARE) {
            // No GPU: the window's surface is ours, when its pixels are a layout we draw.
            SDL_DestroyRenderer(sdlRenderer);
            sdlRenderer = nullptr;
            if (!driverNamed) learnedCpuOnly = 1;
            Engine::SoftwareCompositor::Order order;
            if (SurfaceOrder(SDL_GetWindowSurface(window), order)) {
                surfaceMode = true;
            } else {
                sdlRenderer = SDL_CreateRenderer(window, -1, 0);
                if (!sdlRenderer) return std::string("cannot create a renderer: ") + SDL_GetError();
            }
            return {};
        }
        // OpenGL drawn on the CPU, unless the player named the renderer. With no swap interval
        // its presents cannot wait for the display (SDL only sleeps in them): nothing is lost
        // by drawing with the compositor. A driver that says it waits is watched first.
        const std::string name = info.name ? info.name : "";
        if (driverNamed || name.rfind("opengl", 0) != 0 || !IsSoftwareRasteriser(GlRendererName())) return {};
        if (wantVsync && SDL_GL_GetSwapInterval() > 0) {
            watchGl = true;
            learnedCpuOnly = -1;  // known after the watch
        } else {
            UseSurface();
            learnedCpuOnly = 1;
        }
        return {};
    }

    // Draws into the window's surface from now on, when it is a layout the compositor draws
    // (the caller makes the texts). The renderer goes after the next frame is shown.
    void UseSurface() {
        Engine::SoftwareCompositor::Order order;
        if (!SurfaceOrder(SDL_GetWindowSurface(window), order)) return;
        backend.reset();
        retiring = sdlRenderer;
        sdlRenderer = nullptr;
        surfaceMode = true;
        vsync = false;
    }

    // After a frame is shown: what waits for the first one, and the watch of a CPU-drawn GL.
    void AfterShow() {
        if (retiring) {
            SDL_DestroyRenderer(retiring);
            retiring = nullptr;
        }
        if (!audioTried) {
            audioTried = true;
            audio.Open();
        }
        if (learnedCpuOnly >= 0) {
            WriteDrawingNote(options.drawingNote, DrawingNote(renderNodes, learnedCpuOnly == 1));
            learnedCpuOnly = -1;
        }
        constexpr int kWatchedPresents = 30;
        if (watchGl && pacer.presentsWatched() >= kWatchedPresents) {
            watchGl = false;
            if (!pacer.displayWaited()) UseSurface();
            learnedCpuOnly = pacer.displayWaited() ? 0 : 1;
            if (surfaceMode && !texts) texts = std::make_unique<TextPictures>(options.fontPath);
            if (backend) backend->SetPixelsMayGo(true);
        }
    }

    // Draws the list and shows it; the seconds the showing took, or -1 when the frame would
    // show the same picture as the last and nothing was drawn or shown.
    double Show() {
        if (surfaceMode) {
            SDL_Surface* s = SDL_GetWindowSurface(window);  // made again after a resize
            Engine::SoftwareCompositor::Order order;
            Engine::PixelRect drawn{0, 0, s ? s->w : 0, s ? s->h : 0};
            if (s && SurfaceOrder(s, order) && SDL_LockSurface(s) == 0) {
                // The surface keeps what was drawn into it: only the changes are drawn, unless
                // it is a new one (a resize) or the window lost what it showed.
                Engine::SoftwareCompositor::Target t{static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch, order};
                auto pictures = [this](const std::string& text, int px) { return texts->Get(text, px); };
                if (s == shownSurface && !showAgain)
                    drawn = compositor.DrawChanges(list, t, pictures);
                else
                    compositor.Draw(list, t, pictures);
                SDL_UnlockSurface(s);
            }
            texts->EndFrame();
            const bool same = drawn.empty() && s == shownSurface && !showAgain;
            shownSurface = s;
            showAgain = false;
            if (same) return -1;
            const SDL_Rect r{drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0};
            double t0 = Seconds();
            SDL_UpdateWindowSurfaceRects(window, &r, 1);
            return Seconds() - t0;
        }
        // A GPU's back buffer is not kept after a present: a frame is drawn whole or not at all.
        const bool again = showAgain;
        showAgain = false;
        if (repeated.Repeats(list) && !again) return -1;
        backend->Submit(list);
        double t0 = Seconds();
        SDL_RenderPresent(sdlRenderer);
        return Seconds() - t0;
    }
    // Mouse coordinates are window points; the game works in drawable pixels.
    Engine::Vec2 FromWindow(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        OutputSize(dw, dh);
        return {float(x) * float(dw) / float(std::max(1, ww)), float(y) * float(dh) / float(std::max(1, wh))};
    }
    // Playing a replay: the world takes nothing from the window; the window quits, pauses the
    // playback and goes full screen.
    void HandlePlayback(const SDL_Event& e) {
        if (e.type == SDL_QUIT) userQuit = true;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            showAgain = true;
        if (e.type != SDL_KEYDOWN || e.key.repeat) return;
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_p || key == SDLK_ESCAPE) playbackPaused = !playbackPaused;
        if (key == SDLK_F11) ToggleFullScreen();
    }

    void ToggleFullScreen() {
        bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // Steps the replay's frames that the real time since the last call has reached.
    void StepPlayback(ReplayPlayer& player, float realDt) {
        constexpr int kMostFrames = 30;  // behind by more: let the rest go rather than race
        if (playbackPaused || playbackFailed) return;
        std::string error;
        if (!player.PlayFor(realDt, kMostFrames, 0.25, error, [this](float dt) {
                audio.Pump(world->mixer(), std::min(dt, world->runtime().config().maxFrameTime));
            })) {
            Engine::Log::Error("replay: " + error);
            playbackFailed = true;
        } else if (player.Done() && !playbackEnded) {
            playbackEnded = true;
            Engine::Log::Info("replay: played to its end (" + std::to_string(player.framesPlayed()) + " frames)");
        }
    }

    void Handle(const SDL_Event& e) {
        HostControls& in = *controls;
        if (pads && pads->Handle(e, in)) return;
        int dw = 1, dh = 1;
        switch (e.type) {
            case SDL_QUIT: world->Quit(); break;
            case SDL_RENDER_DEVICE_RESET:  // every texture is gone; pictures let go are drawn again
                if (backend) backend->Forget();
                showAgain = true;
                break;
            case SDL_RENDER_TARGETS_RESET: showAgain = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    OutputSize(dw, dh);
                    world->SetWindowSize(dw, dh);
                    showAgain = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    showAgain = true;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    in.SetAway(HostControls::Unfocused, true, false);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    in.SetAway(HostControls::Unfocused, false, false);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: HandleKey(e.key, e.type == SDL_KEYDOWN); break;
            // Touch screens also send mouse events made from the fingers: skip those.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    !Shared(FromWindow(e.button.x, e.button.y))) {
                    mouseDown = true;
                    in.PointerDown(kMouseHost, FromWindow(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown)
                    in.PointerMove(kMouseHost, FromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                    mouseDown = false;
                    in.PointerUp(kMouseHost, FromWindow(e.button.x, e.button.y));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                OutputSize(dw, dh);
                Engine::Vec2 p{e.tfinger.x * float(dw), e.tfinger.y * float(dh)};  // normalised by SDL
                if (e.type == SDL_FINGERDOWN && !Shared(p)) in.PointerDown(e.tfinger.fingerId, p);
                if (e.type == SDL_FINGERMOTION) in.PointerMove(e.tfinger.fingerId, p);
                if (e.type == SDL_FINGERUP) in.PointerUp(e.tfinger.fingerId, p);
                break;
            }
            default: break;
        }
    }

    // A press on "share": the link goes to the clipboard, the game never sees the press.
    bool Shared(Engine::Vec2 p) {
        if (controls->paused() || !share->Takes(p)) return false;
        Share();
        return true;
    }
    // From a click, a finger, or the focus on "share" and Enter, Space or A.
    void Share() {
        const std::string link = options.shareLink ? options.shareLink() : "";
        if (!link.empty() && SDL_SetClipboardText(link.c_str()) == 0) {
            note = "link copied";
            Engine::Log::Info("share: the link that plays the best run is on the clipboard");
        } else {
            note = "no link to copy";
            Engine::Log::Warning(std::string("share: cannot copy the link (") +
                                 (link.empty() ? "none kept" : SDL_GetError()) + ")");
        }
        noteUntil = Seconds() + 2.5;
    }

    void HandleKey(const SDL_KeyboardEvent& k, bool down) {
        SDL_Keycode key = k.keysym.sym;
        const bool first = down && !k.repeat;
        if (first && key == SDLK_n) {
            // The house ads' failure, switched while the game runs: retries then succeed.
            const bool failing = world->adFill() == Engine::Ads::Fill::Fail;
            world->SetAdFill(failing ? Engine::Ads::Fill::Fill : Engine::Ads::Fill::Fail);
            Engine::Log::Info(failing ? "ads: loads fill again" : "ads: every load fails");
            return;
        }
        if (first && key == SDLK_F11) {
            ToggleFullScreen();
            return;
        }
        HostKey hostKey = KeyOf(key);
        if (hostKey == HostKey::Tab && (k.keysym.mod & KMOD_SHIFT)) hostKey = HostKey::BackTab;
        controls->Key(hostKey, down, k.repeat != 0);
    }
    static HostKey KeyOf(SDL_Keycode key) {
        switch (key) {
            case SDLK_UP: return HostKey::Up;
            case SDLK_DOWN: return HostKey::Down;
            case SDLK_TAB: return HostKey::Tab;
            case SDLK_SPACE: return HostKey::Space;
            case SDLK_LEFT: return HostKey::Left;
            case SDLK_RIGHT: return HostKey::Right;
            case SDLK_a: return HostKey::A;
            case SDLK_d: return HostKey::D;
            case SDLK_p: return HostKey::P;
            case SDLK_ESCAPE: return HostKey::Escape;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: return HostKey::Enter;
            default: return HostKey::Other;
        }
    }
};

DesktopApp::DesktopApp(const DesktopOptions& o, World& world, const std::function<void(World&)>& load)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = o;
    m.world = &world;
    m.controls = std::make_unique<HostControls>(world);
    m.share = std::make_unique<ShareOffer>(world);
    m.controls->OfferShare(m.share.get(), [&m] { m.Share(); });
    if (!m.video.ok) return;
    if (!o.playback) m.pads = std::make_unique<SdlGamepads>();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    WindowSize size{std::max(1, o.width), std::max(1, o.height)};
    if (SDL_Rect room{}; SDL_GetDisplayUsableBounds(0, &room) == 0)
        size = FitWindow(size.width, size.height, room.w, room.h);
    m.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        Engine::Log::Error(std::string("cannot open the window: ") + SDL_GetError());
        return;
    }
    int pw = 1, ph = 1;
    SDL_GetWindowSizeInPixels(m.window, &pw, &ph);
    world.SetWindowSize(pw, ph);
    // Making the renderer is the slow part of opening a window: the scene is built meanwhile.
    // The two share nothing, and this thread neither logs nor touches the world until the
    // builder is done (the log is not made for two threads).
    std::string failure;
    {
        std::thread builder;
        if (load) builder = std::thread([&] { load(world); });
        failure = m.OpenRenderer(o.vsync);
        if (builder.joinable()) builder.join();
    }
    if (!failure.empty()) {
        Engine::Log::Error(failure);
        return;
    }
    SDL_RendererInfo info{};
    m.vsync =
        m.sdlRenderer && SDL_GetRendererInfo(m.sdlRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    if (o.icon && o.icon->width > 0) {
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(o.icon->rgba.data()), o.icon->width, o.icon->height,
                                               32, o.icon->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(m.window, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (m.surfaceMode && !m.texts)
        m.texts = std::make_unique<TextPictures>(o.fontPath);
    else if (!m.surfaceMode)
        m.backend = std::make_unique<SdlRenderBackend>(m.sdlRenderer, o.fontPath);
    // A watched renderer may yet be given up: the compositor would draw its pictures again.
    if (m.backend) m.backend->SetPixelsMayGo(!m.watchGl);
    int w = 1, h = 1;
    m.OutputSize(w, h);
    if (w != pw || h != ph) world.SetWindowSize(w, h);
    m.lastCounter = SDL_GetPerformanceCounter();
}

DesktopApp::~DesktopApp() = default;

bool DesktopApp::ok() const { return impl_->ready(); }
bool DesktopApp::paused() const { return impl_->controls->held() || impl_->playbackPaused; }
bool DesktopApp::playbackFailed() const { return impl_->playbackFailed; }
std::optional<UiItem> DesktopApp::focused() const { return impl_->controls->Focused(); }

bool DesktopApp::Frame() {
    Impl& m = *impl_;
    if (!m.ready()) return false;
    World& world = *m.world;
    Engine::Runtime& rt = world.runtime();
    ReplayPlayer* playback = m.options.playback;
    SDL_Event e;
    while (SDL_PollEvent(&e)) playback ? m.HandlePlayback(e) : m.Handle(e);
    if (playback ? m.userQuit : rt.quitRequested()) return false;

    uint64_t now = SDL_GetPerformanceCounter();
    // Whole microseconds: finer than any display's timing, and the replay of it stays small.
    const float dt =
        float(double(std::llround(double(now - m.lastCounter) * 1e6 / double(SDL_GetPerformanceFrequency()))) / 1e6);
    m.lastCounter = now;
    if (playback) {
        m.StepPlayback(*playback, dt);
        // The replay's window, scaled into this one.
        if (m.sdlRenderer) SDL_RenderSetLogicalSize(m.sdlRenderer, world.windowWidth(), world.windowHeight());
    } else {
        world.Frame(dt);  // the runtime caps a stall
        m.audio.Pump(world.mixer(), std::min(dt, rt.config().maxFrameTime));
        if (rt.quitRequested()) return false;
        const HostControls::Rumble rumble = m.controls->TakeRumble();
        if (m.pads) m.pads->Rumble(rumble);
        m.share->AfterFrame();
    }

    world.Draw(m.list);
    if (!playback && !m.controls->paused()) m.share->Draw(m.list, Seconds() < m.noteUntil ? m.note : nullptr);
    if (playback && m.surfaceMode) {  // the replay's window, scaled into this one
        int w = 1, h = 1;
        m.OutputSize(w, h);
        FitListInto(m.list, w, h);
    }
    if (!playback) m.controls->AddFocusRing(m.list);
    if (m.controls->showsPauseLine() || m.playbackPaused) HostControls::AddLine(m.list, "paused");
    if (playback && m.playbackFailed)
        HostControls::AddLine(m.list, "the replay came out differently");
    else if (playback && playback->Done())
        HostControls::AddLine(m.list, "end of the replay");
    const double presented = m.Show();
    // A frame not shown is paced as one that did not wait for the display.
    const double wait = presented < 0 ? m.pacer.Skipped(Seconds(), rt.time().targetFrameRate)
                                      : m.pacer.After(Seconds(), presented, rt.time().targetFrameRate, m.vsync);
    m.AfterShow();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    return true;
}

int RunDesktop(const DesktopOptions& options, World& world, const std::function<void(World&)>& load,
               bool* playbackFailed) {
    if (!DisplayAvailable()) return kNoDisplay;
    DesktopApp app(options, world, load);
    if (!app.ok()) return 1;
    while (app.Frame()) {}
    if (playbackFailed) *playbackFailed = app.playbackFailed();
    return 0;
}

}  // namespace Corvala::Skerrit::App
