#include "app/sdl/SoftwareGl.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Corvala::Skerrit::App {

bool IsSoftwareRasteriser(std::string_view glRenderer) {
    std::string name(glRenderer);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Mesa's CPU drivers (zink over lavapipe names llvmpipe too), Google's, and the fallbacks
    // of Windows and macOS. A GPU's name may mention LLVM (its shader compiler), never these.
    for (const char* cpu : {"llvmpipe", "softpipe", "lavapipe", "software rasterizer", "swiftshader", "gdi generic",
                            "apple software renderer"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace Corvala::Skerrit::App
