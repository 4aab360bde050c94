// Whether an OpenGL renderer draws on the CPU: a machine with no GPU (or none the driver
// can use) gets Mesa's llvmpipe or softpipe, and such a renderer costs more than our own
// compositor drawing into the window's surface.
#pragma once
#include <string_view>

namespace Corvala::Skerrit::App {

// From the GL_RENDERER text of a context ("llvmpipe (LLVM 15.0.6, 256 bits)").
bool IsSoftwareRasteriser(std::string_view glRenderer);

}  // namespace Corvala::Skerrit::App
