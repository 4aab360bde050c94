// Screenshot files: pixels read back exactly by libpng, and failures that say why and leave
// nothing behind (an older file under the name survives).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/core/PngFile.h"
#include "support/PngRead.h"
#include "support/TempDir.h"

using Corvala::Engine::Image;
using Corvala::Skerrit::App::WritePngFile;
using Corvala::Testing::ReadFile;
using Corvala::Testing::ReadPng;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// Flat areas, gradients, noise and transparent pixels that still carry a colour.
Image TestPicture(int w, int h) {
    Image img(w, h);
    uint32_t s = 12345;
    // The seed is fixed and the generator steps for every pixel, noisy or not, so the same size
    // gives the same picture on every run. The unsigned arithmetic wraps at 32 bits by design.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            uint8_t* p = img.At(x, y);
            // Noise fills only the lower right part: for 9x5 that is x 5 to 8 and y 3 to 4, eight
            // pixels. A picture 1 or 2 pixels wide or high gets none.
            const bool noisy = x > w / 2 && y > h / 2;
            // The cast keeps the low byte, so the gradient wraps: x = 37 gives 259, stored as 3.
            p[0] = uint8_t(noisy ? s >> 24 : x * 7);
            p[1] = uint8_t(noisy ? s >> 16 : y * 3);
            p[2] = uint8_t((x / 8 + y / 8) % 2 ? 200 : 30);
            // Outside the noise every fifth column, starting with column 0, has alpha 0 but keeps
            // its colour. A writer that dropped or premultiplied colour would fail the exact
            // comparisons.
            p[3] = uint8_t(noisy ? s >> 8 : x % 5 == 0 ? 0 : 255);
        }
    return img;
}

// A sorted set, because directory iteration has no fixed order. It does not look inside
// subfolders.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(PngFile, PixelsReadBackExactly) {
    TempDir dir;
    // All four sizes go to the same path, so from the second on each write also replaces the
    // picture before it.
    for (const auto& [w, h] : {std::pair{1, 1}, {61, 37}, {300, 2}, {2, 300}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image img = TestPicture(w, h);
        const fs::path path = dir.Path() / "picture.png";
        std::string error;
        ASSERT_TRUE(WritePngFile(path.string(), img, &error)) << error;
        const auto back = ReadPng(path, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_TRUE(back->rgba8);
        EXPECT_EQ(back->image.width, w);
        EXPECT_EQ(back->image.height, h);
        EXPECT_EQ(back->image.rgba, img.rgba);
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"picture.png"}) << "the temporary file is gone";
    }
}

TEST(PngFile, ReplacesAnOlderFile) {
    TempDir dir;
    const fs::path path = dir.Path() / "shot.png";
    WriteFile(path, "not a picture");
    const Image img = TestPicture(9, 5);
    std::string error;
    ASSERT_TRUE(WritePngFile(path.string(), img, &error)) << error;
    const auto back = ReadPng(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->image.rgba, img.rgba);
}

// Renaming over either would swap the link or the pipe for a plain file.
TEST(PngFile, WritesThroughALinkAndIntoAPipe) {
    TempDir dir;
    const Image img = TestPicture(9, 5);
    std::string error;
    const fs::path real = dir.Path() / "real.png", link = dir.Path() / "link.png";
    // The link holds a bare file name, which resolves against the link's own folder.
    fs::create_symlink(real.filename(), link);
    ASSERT_TRUE(WritePngFile(link.string(), img, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    // Read by the real name, to show that the bytes reached the link's target.
    const auto back = ReadPng(real, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->image.rgba, img.rgba);

    const fs::path pipe = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so the writer need not wait
    ASSERT_GE(reader, 0);
    // The result is kept and asserted only after the reader is closed, since a failed ASSERT
    // returns at once and would leak the descriptor.
    const bool wrote = WritePngFile(pipe.string(), img, &error);  // small enough for the pipe's buffer
    std::vector<uint8_t> bytes(4096);
    const ssize_t got = ::read(reader, bytes.data(), bytes.size());
    ::close(reader);
    ASSERT_TRUE(wrote) << error;
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    ASSERT_GT(got, 0);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&png, bytes.data(), size_t(got))) << png.message;
    // Set after the header is read, because beginning the read fills in the file's own format;
    // this asks libpng to convert to four bytes a pixel, matching the buffer.
    png.format = PNG_FORMAT_RGBA;
    Image piped(int(png.width), int(png.height));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, piped.rgba.data(), 0, nullptr)) << png.message;
    EXPECT_EQ(piped.rgba, img.rgba);
}

TEST(PngFile, FailuresSayWhyAndLeaveNothingBehind) {
    Image broken(4, 4);
    // A 4x4 picture needs 4 x 4 x 4 = 64 bytes; 10 are left.
    broken.rgba.resize(10);
    const Image fine = TestPicture(9, 5);
    struct Case {
        const char* name;
        const char* target;  // inside the test folder
        // A reference, so the unnamed Image() below lives as long as the array only because Case
        // is a plain aggregate; a constructor would leave it dangling.
        const Image& img;
        const char* says;
    };
    const Case cases[] = {
        {"no such folder", "missing/shot.png", fine, "No such file"},
        {"folder is a file", "old.png/shot.png", fine, "Not a directory"},
        {"name is a folder", "folder", fine, "Is a directory"},    // fails only at the rename
        {"the disk is full", "/dev/full", fine, "No space left"},  // a device: written into directly
        {"pixels do not fit the size", "old.png", broken, "4x4"},
        {"no pixels", "old.png", Image(), "0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.Path() / "old.png", "older file");
        fs::create_directory(dir.Path() / "folder");
        const auto before = Listing(dir.Path());
        std::string error;
        EXPECT_FALSE(WritePngFile(c.target[0] == '/' ? c.target : (dir.Path() / c.target).string(), c.img, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Catches a leftover temporary file beside the target; the subfolder needs its own check,
        // as the listing covers one level.
        EXPECT_EQ(Listing(dir.Path()), before);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
        EXPECT_EQ(ReadFile(dir.Path() / "old.png"), "older file");
    }
}
