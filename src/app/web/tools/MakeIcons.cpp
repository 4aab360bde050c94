// Writes the browser build's home-screen icons into a folder: icon-192.png, icon-512.png and
// the 180-pixel one that iPhones ask for.
#include <cstdio>
#include <string>

#include "app/core/PngFile.h"
#include "app/web/WebIcons.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (int size : {180, 192, 512}) {
        std::string path = dir + "/icon-" + std::to_string(size) + ".png", error;
        if (!Corvala::Skerrit::App::WritePngFile(path, Corvala::Skerrit::App::MakeWebIcon(size), &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
