// The desktop host: a window showing a world. It supplies time, input (mouse, fingers, keys),
// drawing and sound; the game lives in the World. Screenshots: ScreenshotRenderer.h.
//
// Keys and gamepads as HostControls has them (Left/A and Right/D hop, pressing no button; the
// focus moves with Up/Down or Tab and Enter presses it; P pauses); F11 toggles full screen.
// Gamepads: SdlGamepads.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/Replay.h"
#include "app/core/World.h"
#include "engine/render/Image.h"

namespace Corvala::Skerrit::App {

constexpr int kNoDisplay = 3;  // RunDesktop's result when no window can be opened

struct DesktopOptions {
    int width = 540;  // window size in screen points; the game sees the drawable pixels
    int height = 960;
    std::string fontPath;  // empty: look for DejaVu Sans
    std::string title = "Skerrit";
    const Engine::Image* icon = nullptr;  // the window's icon, when given
    bool vsync = true;
    // A file beside the saves that remembers a launch's finding that only a CPU draws here,
    // so that the next one makes no renderer to learn it again; empty: none.
    std::string drawingNote;
    // Plays this replay at the speed it was recorded instead of taking the player's input
    // (quit, pause and full screen still work); the world must be made and begun for it.
    ReplayPlayer* playback = nullptr;
    // The link that plays the best run, for the "share" at a new best's game over (copied to
    // the clipboard); "" while there is none.
    std::function<std::string()> shareLink;
};

// A window of width x height points made smaller, its shape kept, to fit the room a display
// leaves (a replay recorded on a phone's 1170x2532 screen opens whole); one that fits stays.
struct WindowSize {
    int width = 0, height = 0;
};
WindowSize FitWindow(int width, int height, int roomWidth, int roomHeight);

// A video device can be opened (a display is there).
bool DisplayAvailable();

// Opens the window, sets the world's screen to its drawable size, calls `load` (which
// builds the scene), and runs until the window closes or the game quits. 0 on a normal
// end, kNoDisplay (writing nothing) without a display, 1 when SDL fails otherwise.
// A playback that came out differently from its recording sets *playbackFailed.
int RunDesktop(const DesktopOptions& options, World& world, const std::function<void(World&)>& load,
               bool* playbackFailed = nullptr);

// One window showing a world. Frame() runs one frame (events, step, sound, drawing) and
// says whether to go on, so a browser host can call it from its animation callback instead.
class DesktopApp {
public:
    // `load` (which builds the scene), when given, runs while the renderer is made.
    DesktopApp(const DesktopOptions& options, World& world, const std::function<void(World&)>& load = {});
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    bool ok() const;  // the window and renderer opened
    bool Frame();
    bool paused() const;  // paused from the keyboard
    // The button the focus ring is on, as laid out now: what a player sees of the focus.
    std::optional<UiItem> focused() const;
    bool playbackFailed() const;  // the replay came out differently from its recording

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Corvala::Skerrit::App
