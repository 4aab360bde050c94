#include "app/core/PngFile.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/core/ReplacingFile.h"

namespace Corvala::Skerrit::App {

namespace {

// What libpng said. Plain C data: it is filled in on the way out of a longjmp.
struct PngFailure {
    char error[200];
    char warning[200];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->error, sizeof failure->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// libpng warns before some errors with the detail; keep it for the message rather than print it.
void OnPngWarning(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->warning, sizeof failure->warning, "%s", message ? message : "");
}

void WriteRows(png_structp png, png_infop info, const uint8_t* rgba, png_uint_32 width, png_uint_32 height) {
    // Fast rather than small: the screenshot is waited for, and runs of flat colour pack well
    // even unfiltered at the lowest level (under twice the bytes of the defaults, a sixth of
    // the time).
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 4;
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, rgba + size_t(y) * stride);
    png_write_end(png, nullptr);
}

// An error inside libpng longjmps back to the setjmp here, past WriteRows and libpng's own
// frames: nothing in them or here may need a destructor, so this stays C-like.
bool Encode(std::FILE* file, const uint8_t* rgba, png_uint_32 width, png_uint_32 height, PngFailure* failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(failure->error, sizeof failure->error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->error, sizeof failure->error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    WriteRows(png, info, rgba, width, height);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes into `file`; on failure says why.
bool EncodeInto(std::FILE* file, const Engine::Image& img, std::string& why) {
    PngFailure failure{};
    if (Encode(file, img.rgba.data(), png_uint_32(img.width), png_uint_32(img.height), &failure)) return true;
    const int writeErrno = std::ferror(file) ? errno : 0;
    why = std::string("libpng: ") + failure.error;
    if (failure.warning[0]) why += std::string(" (") + failure.warning + ")";
    if (writeErrno) why += std::string(": ") + std::strerror(writeErrno);
    return false;
}

}  // namespace

bool WritePngFile(const std::string& path, const Engine::Image& img, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != size_t(img.width) * size_t(img.height) * 4)
        return fail("cannot encode a " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                    " image with " + std::to_string(img.rgba.size()) + " bytes of pixels");
    std::string why;
    ReplacingFile out;
    if (!out.Open(path, why) || !EncodeInto(out.file(), img, why)) return fail(why);
    if (!out.Commit(why)) return fail("cannot finish the file: " + why);
    return true;
}

bool CheckPngDestination(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file named";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a folder";
            return false;
        }
        if (!S_ISREG(st.st_mode)) return true;  // a device or a pipe: written into directly
    }
    // The very file the picture will go through first, made and removed again.
    return ReplacingFile::CanCreate(path, error);
}

}  // namespace Corvala::Skerrit::App
