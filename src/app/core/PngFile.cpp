#include "app/core/PngFile.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// A new file beside `path` that no one else is writing: O_EXCL, and the process id and a
// count in its name. Mode 0666 lets the umask decide, as for any file we create.
int CreateTemporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Through symbolic links to the file they name (which may not exist yet).
std::filesystem::path FollowLinks(const std::string& path) {
    std::filesystem::path target = path;
    struct stat st {};
    for (int hops = 0; hops < 40 && ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Encodes into `file` and closes it; on failure says why.
bool WriteAndClose(std::FILE* file, const Engine::Image& img, std::string& why) {
    PngFailure failure{};
    const bool encoded = Encode(file, img.rgba.data(), png_uint_32(img.width), png_uint_32(img.height), &failure);
    const int writeErrno = std::ferror(file) ? errno : 0;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = closed ? 0 : errno;
    if (!encoded) {
        why = std::string("libpng: ") + failure.error;
        if (failure.warning[0]) why += std::string(" (") + failure.warning + ")";
        if (writeErrno) why += std::string(": ") + std::strerror(writeErrno);
        return false;
    }
    if (!closed) {
        why = std::string("cannot finish the file: ") + std::strerror(closeErrno);
        return false;
    }
    return true;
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

    // A device or a pipe (/dev/stdout, a FIFO) has no file to replace: write into it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return fail(std::string("cannot open it: ") + std::strerror(errno));
        return WriteAndClose(file, img, why) || fail(why);
    }

    // Through a symbolic link the file it names is written (made if need be), and the link stays.
    const std::filesystem::path target = FollowLinks(path);

    std::string tempPath;
    const int fd = CreateTemporary(target.string(), tempPath);
    if (fd < 0) return fail(std::string("cannot create a file there: ") + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        why = std::string("cannot create a file there: ") + std::strerror(errno);
        ::close(fd);
    } else if (WriteAndClose(file, img, why)) {
        if (std::rename(tempPath.c_str(), target.c_str()) == 0) return true;
        why = std::string("cannot put the file in place: ") + std::strerror(errno);
    }
    ::unlink(tempPath.c_str());
    return fail(why);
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
    std::string tempPath;
    const int fd = CreateTemporary(FollowLinks(path).string(), tempPath);
    if (fd < 0) {
        error = std::string("cannot create a file there: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(tempPath.c_str());
    return true;
}

}  // namespace Corvala::Skerrit::App
