// The desktop host: a window with the game in it, and the same game rendered offscreen
// to a PNG. The caller fills the runtime (store, scene builder, first load) in `setup`.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/RenderList.h"

namespace Corvala::Engine {
class Runtime;
}

namespace Corvala::Skerrit::App {

constexpr int kNoDisplay = 3;  // RunDesktop's result when no window can be opened

struct DesktopOptions {
    int width = 540;  // window size in screen points; the game sees the drawable pixels
    int height = 960;
    std::string fontPath;  // empty: look for DejaVu Sans
    std::string title = "Skerrit";
    uint64_t seed = 1;
    bool vsync = true;
};

struct DesktopHooks {
    std::function<void(Engine::Runtime&)> setup;  // tweens, mixer and UI input are in place
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;
};

// A video device can be opened (a display is there).
bool DisplayAvailable();

// Runs until the window closes or the game quits. 0 on a normal end, kNoDisplay (writing
// nothing) without a display, 1 when SDL fails otherwise (one error line).
int RunDesktop(const DesktopOptions& options, DesktopHooks hooks);

// Steps the game `frames` frames of 1/60 s with no window and writes the last frame as a
// PNG. Needs no display. 0 on success, 1 on failure (one error line).
int RenderScreenshot(const std::string& pngPath, int frames, int width, int height, DesktopHooks hooks,
                     const std::string& fontPath = "");

// Draws one render list with the software renderer into `out` (list.width x list.height).
bool RenderToImage(const Engine::RenderList& list, Engine::Image& out, const std::string& fontPath = "");

// One window and its game. Frame() runs one frame (events, step, sound, drawing) and says
// whether to go on, so a browser host can call it from its animation callback instead.
class DesktopApp {
public:
    DesktopApp(const DesktopOptions& options, DesktopHooks hooks);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    bool ok() const;  // the window and renderer opened
    bool Frame();
    Engine::Runtime& runtime();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Corvala::Skerrit::App
