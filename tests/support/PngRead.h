// Reads a PNG file back with libpng, for tests of what we write.
#pragma once
#include <png.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/Image.h"

namespace Corvala::Testing {

struct PngRead {
    Corvala::Engine::Image image;  // as RGBA
    bool rgba8 = false;            // the file itself holds 8-bit RGBA, so nothing was converted
};

// nullopt, with libpng's reason in `error`, when the file is not a PNG libpng can read.
inline std::optional<PngRead> ReadPng(const std::filesystem::path& path, std::string* error = nullptr) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    auto fail = [&]() -> std::optional<PngRead> {
        if (error) *error = png.message;
        png_image_free(&png);
        return std::nullopt;
    };
    if (!png_image_begin_read_from_file(&png, path.c_str())) return fail();
    PngRead out;
    out.rgba8 = png.format == PNG_FORMAT_RGBA;
    png.format = PNG_FORMAT_RGBA;
    out.image = Corvala::Engine::Image(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, out.image.rgba.data(), 0, nullptr)) return fail();
    return out;
}

}  // namespace Corvala::Testing
