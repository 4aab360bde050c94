// Screenshots as PNG files: 8-bit RGBA, deflated with zlib in bands side by side.
#pragma once
#include <cstdint>
#include <string>

#include "engine/render/Image.h"

namespace Corvala::Skerrit::App {

// Writes `img` to `path`, replacing any file there. The picture goes to a temporary file
// beside it first and takes the name only when complete, so a failure leaves no partial
// file (and an older file under that name is kept). A symbolic link stays and the file it
// names is replaced; a device or a pipe is written into directly. On failure returns false
// and, if asked, says why.
bool WritePngFile(const std::string& path, const Engine::Image& img, std::string* error = nullptr);
// The same for pixels held elsewhere: width x height RGBA pixels, row after row.
bool WritePngFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error = nullptr);

// Whether WritePngFile could put a file at `path`, asked before any work goes into the
// picture: not a folder, its folder there, a new file can be made in it (and is removed
// again). A device or a pipe passes as it is. False with the reason otherwise.
bool CheckPngDestination(const std::string& path, std::string& error);

}  // namespace Corvala::Skerrit::App
