#include "app/core/PngFile.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/ReplacingFile.h"

namespace Corvala::Skerrit::App {

namespace {

// The picture is deflated in bands side by side, each its own run of deflate blocks ending
// on a byte boundary (a sync flush), so that together they make one zlib stream; the
// checksum is combined from the bands'. Always this many bands, whatever the machine: the
// same picture gives the same file everywhere.
constexpr int kBands = 4;
constexpr int kMinRowsPerBand = 64;  // below this one band is quicker than starting threads

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

struct Band {
    std::unique_ptr<uint8_t[]> deflated;  // not cleared first: as large as the rows
    size_t size = 0;
    uLong adler = 1;  // of the filtered rows
    uLong bytes = 0;
    bool ok = false;
};

// Rows [y0, y1) as PNG scanlines (filter byte 0 each: unfiltered), deflated raw. Fast rather
// than small: the screenshot is waited for, and runs of flat colour pack well even
// unfiltered at the lowest level (under twice the bytes of the defaults, a sixth of the time).
void DeflateBand(const uint8_t* rgba, size_t stride, int y0, int y1, bool last, Band& band) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const uLong room = deflateBound(&z, uLong(size_t(y1 - y0) * (stride + 1))) + 64;
    band.deflated.reset(new uint8_t[room]);
    z.next_out = band.deflated.get();
    z.avail_out = uInt(room);
    static const uint8_t kNoFilter = 0;
    bool ok = true;
    for (int y = y0; y < y1 && ok; ++y) {
        const uint8_t* row = rgba + size_t(y) * stride;
        band.adler = adler32(band.adler, &kNoFilter, 1);
        band.adler = adler32(band.adler, row, uInt(stride));
        z.next_in = const_cast<Bytef*>(&kNoFilter);
        z.avail_in = 1;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
        z.next_in = const_cast<Bytef*>(row);
        z.avail_in = uInt(stride);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    const int end = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = ok && (last ? end == Z_STREAM_END : end == Z_OK) && z.avail_in == 0;
    band.size = z.total_out;
    band.bytes = uLong(size_t(y1 - y0) * (stride + 1));
    deflateEnd(&z);
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t n) {
    Put32(out, uint32_t(n));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(n + 4))));
}

// The whole file: signature, header (8-bit RGBA), the deflated rows, end.
bool EncodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, std::string& why) {
    const size_t stride = size_t(width) * 4;
    const int bands = std::clamp(height / kMinRowsPerBand, 1, kBands);
    std::vector<Band> done(static_cast<size_t>(bands));
    std::vector<std::thread> helpers;
    for (int b = 0; b < bands; ++b) {
        const int y0 = int(int64_t(height) * b / bands), y1 = int(int64_t(height) * (b + 1) / bands);
        auto work = [&, b, y0, y1] { DeflateBand(rgba, stride, y0, y1, b == bands - 1, done[size_t(b)]); };
        if (b + 1 < bands)
            helpers.emplace_back(work);
        else
            work();  // the last band on this thread
    }
    for (std::thread& t : helpers) t.join();

    std::vector<uint8_t> idat = {0x78, 0x01};  // deflate, 32 K window, fastest
    uLong adler = 1;
    for (const Band& b : done) {
        if (!b.ok) {
            why = "zlib could not deflate the picture";
            return false;
        }
        idat.insert(idat.end(), b.deflated.get(), b.deflated.get() + b.size);
        adler = adler32_combine(adler, b.adler, z_off_t(b.bytes));
    }
    Put32(idat, uint32_t(adler));

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    Chunk(out, "IHDR", header.data(), header.size());
    Chunk(out, "IDAT", idat.data(), idat.size());
    Chunk(out, "IEND", nullptr, 0);
    return true;
}

// Encodes into `file`; on failure says why.
bool EncodeInto(std::FILE* file, const uint8_t* rgba, int width, int height, std::string& why) {
    std::vector<uint8_t> png;
    if (!EncodePng(rgba, width, height, png, why)) return false;
    if (std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0) return true;
    why = std::string("cannot write: ") + std::strerror(errno);
    return false;
}

}  // namespace

bool WritePngFile(const std::string& path, const Engine::Image& img, std::string* error) {
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != size_t(img.width) * size_t(img.height) * 4) {
        if (error)
            *error = "cannot encode a " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                     " image with " + std::to_string(img.rgba.size()) + " bytes of pixels";
        return false;
    }
    return WritePngFile(path, img.rgba.data(), img.width, img.height, error);
}

bool WritePngFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!rgba || width <= 0 || height <= 0)
        return fail("cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " image");
    std::string why;
    ReplacingFile out;
    if (!out.Open(path, why) || !EncodeInto(out.file(), rgba, width, height, why)) return fail(why);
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
