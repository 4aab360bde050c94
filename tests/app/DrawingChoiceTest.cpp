// How the window chooses to draw before making a renderer: a fake /dev/dri and the note
// beside the saves.
#include <gtest/gtest.h>

#include "app/sdl/DrawingChoice.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;

namespace {

// A /dev/dri of these entries.
std::vector<std::string> NodesOf(const TempDir& dir, std::initializer_list<const char*> entries) {
    for (const char* e : entries) WriteFile(dir.Path() / e, "");
    return RenderNodes(dir.Path().string());
}

}  // namespace

TEST(DrawingChoice, SurfaceWithoutARenderNodeOrWhereTheLastLaunchFoundOnlyACpu) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> dri;  // entries of the fake /dev/dri
        const char* note;                        // what the last launch left beside the saves
        bool driverNamed;
        Drawing want;
    };
    const Case cases[] = {
        {"no node at all", {}, "", false, Drawing::Surface},
        {"a card but no render node (a display-only driver)", {"card0"}, "", false, Drawing::Surface},
        {"a render node, nothing remembered", {"card0", "renderD128"}, "", false, Drawing::TryRenderer},
        {"a render node the last launch found drawn on the CPU",
         {"renderD128"},
         "surface renderD128",
         false,
         Drawing::Surface},
        {"a card added since that launch",
         {"renderD128", "renderD129"},
         "surface renderD128",
         false,
         Drawing::TryRenderer},
        {"a damaged note", {"renderD128"}, "surf", false, Drawing::TryRenderer},
        {"SDL_RENDER_DRIVER keeps its renderer", {}, "", true, Drawing::TryRenderer},
    };
    for (const Case& c : cases) {
        TempDir dri;
        EXPECT_EQ(ChooseDrawing(NodesOf(dri, c.dri), c.note, c.driverNamed), c.want) << c.name;
    }
    EXPECT_TRUE(RenderNodes("/nonexistent/dri").empty());
}

TEST(DrawingChoice, TheNoteRoundTripsAndAGpuRemovesIt) {
    TempDir saves, dri;
    const auto nodes = NodesOf(dri, {"renderD128", "card0"});
    const std::string path = (saves.Path() / "window-drawing").string();
    EXPECT_EQ(ReadDrawingNote(path), "");  // a first launch
    WriteDrawingNote(path, DrawingNote(nodes, true));
    EXPECT_EQ(ChooseDrawing(nodes, ReadDrawingNote(path), false), Drawing::Surface);
    WriteDrawingNote(path, DrawingNote(nodes, false));  // a GPU found (a driver installed since)
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ChooseDrawing(nodes, ReadDrawingNote(path), false), Drawing::TryRenderer);
    // No folder to write in: nothing written, nothing thrown.
    WriteDrawingNote((saves.Path() / "gone" / "window-drawing").string(), "surface");
    WriteDrawingNote("", "surface");
}
