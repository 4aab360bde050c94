// Draws the game's icons at build time, each size drawn afresh by the game's own art.
//   skerrit_icons DIR               the page's: icon-32.png (the tab's), icon-180.png (opaque, for
//                                   iPhones), icon-192.png and icon-512.png, icon-maskable-192.png
//                                   and -512.png
//   skerrit_icons --hicolor DIR ID  the desktop's: DIR/NxN/apps/ID.png, 16 to 512 pixels
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/PngFile.h"
#include "game/port/GamePort.h"

namespace {

using Corvala::Skerrit::GamePort;
using Corvala::Skerrit::IconShape;

bool Write(const std::filesystem::path& path, int size, IconShape shape) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!Corvala::Skerrit::App::WritePngFile(path.string(), GamePort::Icon(size, shape), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 4 && first == "--hicolor") {
        const std::filesystem::path dir = argv[2];
        const std::string id = argv[3];
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const std::string box = std::to_string(size) + "x" + std::to_string(size);
            if (!Write(dir / box / "apps" / (id + ".png"), size, IconShape::Tile)) return 1;
        }
        return 0;
    }
    if (argc == 2 && !first.empty() && first[0] != '-') {
        const std::filesystem::path dir = first;
        bool ok =
            Write(dir / "icon-32.png", 32, IconShape::Tile) && Write(dir / "icon-180.png", 180, IconShape::Square);
        for (int size : {192, 512}) {
            const std::string n = std::to_string(size);
            ok = ok && Write(dir / ("icon-" + n + ".png"), size, IconShape::Tile) &&
                 Write(dir / ("icon-maskable-" + n + ".png"), size, IconShape::Maskable);
        }
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s OUTPUT_DIR | --hicolor OUTPUT_DIR APP_ID\n", argv[0]);
    return 2;
}
