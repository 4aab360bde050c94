// How the window draws, chosen before any renderer is made: making an OpenGL context only to
// learn that it is a CPU rasteriser costs a window tens of megabytes, threads and start time.
// Without a GPU render node (`renderD*` under /dev/dri), or when the last launch on the same
// nodes found only a CPU rasteriser, the window draws into its own surface at once.
#pragma once
#include <string>
#include <vector>

namespace Corvala::Skerrit::App {

enum class Drawing {
    TryRenderer,  // make SDL's renderer and look at what it is (a GPU, or GL on the CPU)
    Surface       // the compositor draws into the window's surface, no renderer made
};

// The render nodes in `driFolder`, sorted; none when the folder is missing.
std::vector<std::string> RenderNodes(const std::string& driFolder);

// What the note beside the saves says of these nodes: "surface" written on a launch that saw
// the same nodes. `driverNamed`: SDL_RENDER_DRIVER is set, and is kept as named.
Drawing ChooseDrawing(const std::vector<std::string>& nodes, const std::string& note, bool driverNamed);

// The note that remembers a launch's finding on `nodes`: empty when it found a GPU.
std::string DrawingNote(const std::vector<std::string>& nodes, bool cpuOnly);

// The note's file beside the saves ("" reads as no note); writing replaces it whole.
std::string ReadDrawingNote(const std::string& path);
void WriteDrawingNote(const std::string& path, const std::string& note);

}  // namespace Corvala::Skerrit::App
