// The PNG writer: checksums against known values, the file's chunk structure and CRCs, and the
// pixels read back through a small inflater written here from the deflate format's tables.
#include "engine/render/PngWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TempDir.h"

using namespace Corvala::Engine;

namespace {

// Encodes pictures and decodes them again with an independent reader, so that a fault in the
// writer can't cancel itself out. Decode drives the path: ReadChunks splits the file and checks
// CRCs, Inflater unpacks the zlib body, and the row filters are undone with Paeth's help to give
// an Image that the tests compare with the source. The helpers report faults through EXPECT, which
// does not stop them, so Decode returns an empty image where going on would index out of range.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits the file into chunks, checking the signature and every CRC on the way.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(png.size(), 8u);
    EXPECT_EQ(0, std::memcmp(png.data(), sig, 8));
    size_t pos = 8;
    // A chunk costs 12 bytes besides its data: length, type and CRC, 4 each.
    while (pos + 12 <= png.size()) {
        const uint32_t len = BE32(&png[pos]);
        // A length that runs past the end stops the loop with pos short of the size, which the
        // check after the loop then reports.
        if (pos + 12 + len > png.size()) break;
        // The CRC covers the type and the data but not the length field, hence len + 4 bytes from
        // pos + 4.
        EXPECT_EQ(BE32(&png[pos + 8 + len]), Crc32(&png[pos + 4], len + 4)) << "chunk at " << pos;
        chunks.push_back({std::string(png.begin() + long(pos) + 4, png.begin() + long(pos) + 8),
                          std::vector<uint8_t>(png.begin() + long(pos) + 8, png.begin() + long(pos) + 8 + len)});
        pos += 12 + len;
    }
    EXPECT_EQ(pos, png.size());
    return chunks;
}

// Inflates stored and fixed-Huffman blocks (all the writer makes); fails on anything else.
class Inflater {
public:
    explicit Inflater(const std::vector<uint8_t>& in) : in_(in) {}

    // Appends the unpacked bytes to out and returns false on the first fault, leaving what was
    // unpacked so far in out. Consumed is set only on success.
    bool Run(std::vector<uint8_t>& out) {
        static const int lenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int distBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        bool last = false;
        while (!last) {
            last = Bits(1);
            const uint32_t type = Bits(2);
            if (type == 0) {
                // Stored data starts on a byte boundary, so the rest of the current byte is
                // skipped: bit 3 moves to 8, and bit 8 stays.
                bit_ = (bit_ + 7) / 8 * 8;
                const uint32_t len = Bits(16), nlen = Bits(16);
                // The length is followed by its complement, which catches a reader that has lost
                // its place before it copies anything.
                if ((len ^ 0xFFFF) != nlen || bit_ / 8 + len > in_.size()) return false;
                out.insert(out.end(), in_.begin() + long(bit_ / 8), in_.begin() + long(bit_ / 8 + len));
                bit_ += size_t(len) * 8;
            } else if (type == 1) {
                for (;;) {
                    const int sym = FixedSymbol();
                    // Symbols 286 and 287 have codes but no entry in the length tables, whose last
                    // index is 285 - 257 = 28.
                    if (sym < 0 || sym > 285) return false;
                    if (sym < 256) {
                        out.push_back(uint8_t(sym));
                        continue;
                    }
                    if (sym == 256) break;
                    // Symbol 265 picks index 8: base 11 and one extra bit, so a length of 11 or
                    // 12.
                    const int len = lenBase[sym - 257] + int(Bits(lenExtra[sym - 257]));
                    uint32_t dc = 0;
                    for (int i = 0; i < 5; ++i) dc = dc << 1 | Bits(1);  // Huffman codes come MSB first
                    if (dc > 29) return false;
                    const size_t dist = size_t(distBase[dc]) + Bits(distExtra[dc]);
                    // A match can't reach back before the first byte of the output.
                    if (dist > out.size()) return false;
                    // The size grows with each byte, so the source moves along too and may overlap
                    // the bytes being written: distance 1 repeats the last byte len times.
                    for (int i = 0; i < len; ++i) out.push_back(out[out.size() - dist]);
                }
            } else {
                return false;
            }
            // Bits yields zeros past the end while the position keeps moving, so a truncated input
            // shows up here. It can't loop forever above, because seven zero bits decode as 256,
            // the end of the block.
            if (bit_ > in_.size() * 8) return false;
        }
        // The last block may end inside a byte; that byte counts as used.
        consumed_ = (bit_ + 7) / 8;
        return true;
    }
    size_t Consumed() const { return consumed_; }

private:
    // Takes n bits starting from the lowest bit of each byte, the first one read becoming the
    // lowest of the result. From the byte 0x05, Bits(1) gives 1 and Bits(2) then gives 2. Zero
    // bits give 0, which the table entries without extra bits rely on.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit_)
            if (bit_ / 8 < in_.size()) v |= uint32_t((in_[bit_ / 8] >> (bit_ % 8)) & 1) << i;
        return v;
    }
    // Grows the code bit by bit, highest bit first, until it falls in a range belonging to its
    // length. The bits 01100001 make 48 after seven, too large for a 7-bit code, then 0x61 after
    // eight, which is symbol 0x61 - 0x30 = 49. Returns -1 if nine bits match nothing.
    int FixedSymbol() {
        uint32_t code = 0;
        for (int len = 1; len <= 9; ++len) {
            code = code << 1 | Bits(1);
            if (len == 7 && code <= 23) return 256 + int(code);
            if (len == 8 && code >= 0x30 && code <= 0xBF) return int(code) - 0x30;
            if (len == 8 && code >= 0xC0 && code <= 0xC7) return 280 + int(code) - 0xC0;
            if (len == 9 && code >= 0x190) return 144 + int(code) - 0x190;
        }
        return -1;
    }
    // Held by reference, so the vector must outlive the Inflater.
    const std::vector<uint8_t>& in_;
    size_t bit_ = 0, consumed_ = 0;
};

// Picks the neighbour closest to a + b - c. Ties go to a, then b, then c, and the order has to
// match the encoder's or pixels come back wrong.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reads a file the writer made back into an image; fails the test on any structural fault.
Image Decode(const std::vector<uint8_t>& png) {
    const auto chunks = ReadChunks(png);
    EXPECT_EQ(chunks.size(), 3u);
    if (chunks.size() != 3) return {};
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    const auto& h = chunks[0].data;
    EXPECT_EQ(h.size(), 13u);
    const int w = int(BE32(&h[0])), ht = int(BE32(&h[4]));
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 8, h.end()), (std::vector<uint8_t>{8, 6, 0, 0, 0}));

    const auto& z = chunks[1].data;
    EXPECT_EQ(z[0], 0x78);
    // The two zlib header bytes, read as one big-endian number, must be a multiple of 31.
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
    EXPECT_EQ(z[1] & 0x20, 0) << "no preset dictionary";
    std::vector<uint8_t> raw;
    const std::vector<uint8_t> body(z.begin() + 2, z.end());
    Inflater inf(body);
    EXPECT_TRUE(inf.Run(raw));
    EXPECT_EQ(inf.Consumed() + 4, body.size()) << "the Adler-32 follows the last block";
    // The checksum is over the unpacked bytes, filter bytes included.
    EXPECT_EQ(BE32(&z[z.size() - 4]), Adler32(raw.data(), raw.size()));

    const size_t stride = size_t(w) * 4;
    EXPECT_EQ(raw.size(), (stride + 1) * size_t(ht));
    if (raw.size() != (stride + 1) * size_t(ht)) return {};
    Image img(w, ht);
    for (int y = 0; y < ht; ++y) {
        const uint8_t f = raw[size_t(y) * (stride + 1)];
        EXPECT_LE(f, 4);
        const uint8_t* in = &raw[size_t(y) * (stride + 1) + 1];
        uint8_t* row = img.At(0, y);
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are taken from the row already decoded, one pixel (4 bytes) to the left
            // and one row up; those outside the picture count as 0.
            const int a = i >= 4 ? row[i - 4] : 0, b = y ? row[i - stride] : 0,
                      c = y && i >= 4 ? row[i - stride - 4] : 0;
            const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : Paeth(a, b, c);
            // The sum wraps at 256: 200 with a prediction of 100 gives 44.
            row[i] = uint8_t(in[i] + pred);
        }
    }
    return img;
}

// Flat areas, gradients and noise, so that every filter and both literals and matches occur.
Image TestPicture(int w, int h) {
    Image img(w, h);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned overflow wraps, so the noise is the same on each run and a failure can be
            // repeated.
            s = s * 1664525u + 1013904223u;
            uint8_t* p = img.At(x, y);
            const bool noisy = x > w / 2 && y > h / 2;
            p[0] = uint8_t(noisy ? s >> 24 : x * 7);
            p[1] = uint8_t(noisy ? s >> 16 : y * 3);
            p[2] = uint8_t((x / 8 + y / 8) % 2 ? 200 : 30);
            p[3] = uint8_t(noisy ? s >> 8 : 255);
        }
    return img;
}

}  // namespace

TEST(PngWriter, ChecksumsMatchKnownValues) {
    const char* digits = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
    // Passing the first part's result as the start value must give the same CRC as one call over
    // all nine digits.
    EXPECT_EQ(
        Crc32(reinterpret_cast<const uint8_t*>(digits + 4), 5, Crc32(reinterpret_cast<const uint8_t*>(digits), 4)),
        0xCBF43926u);
    const char* wiki = "Wikipedia";
    EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(wiki), 9), 0x11E60398u);
    const std::vector<uint8_t> big(100000, 0xFF);  // past the point where the sums must be reduced
    uint32_t a = 1, b = 0;
    // a must be updated before b, which sums the new a.
    for (uint8_t v : big) a = (a + v) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(Adler32(big.data(), big.size()), b << 16 | a);
}

TEST(PngWriter, CompressedFileRoundTrips) {
    const Image img = TestPicture(61, 37);
    const auto png = EncodePng(img);
    const Image back = Decode(png);
    EXPECT_EQ(back.width, 61);
    EXPECT_EQ(back.height, 37);
    EXPECT_EQ(back.rgba, img.rgba);
}

// The last check looks at offset 49: 8 bytes of signature, 25 of IHDR chunk, 8 of IDAT length and
// type, then 2 + 5 + 1. With 100 rows of 801 bytes, the 80100 bytes need two stored blocks, so the
// decoder also crosses a block boundary.
TEST(PngWriter, StoredFileHoldsThePixelsAsTheyAre) {
    const Image img = TestPicture(200, 100);  // more than one stored block of 65535 bytes
    const auto png = EncodePng(img, PngDeflate::Stored);
    const Image back = Decode(png);
    EXPECT_EQ(back.rgba, img.rgba);
    // Stored: the first row follows the zlib header, the block header and the filter byte.
    EXPECT_EQ(0, std::memcmp(&png[8 + 25 + 8 + 2 + 5 + 1], img.rgba.data(), 200 * 4));
}

TEST(PngWriter, FlatPicturesCompressWell) {
    Image img(256, 256);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = 40, img.rgba[i + 3] = 255;
    const auto png = EncodePng(img);
    // The pixels take 262144 bytes, so the file must stay under 5242.
    EXPECT_LT(png.size(), img.rgba.size() / 50);
    EXPECT_EQ(Decode(png).rgba, img.rgba);
}

TEST(PngWriter, RejectsImagesWithoutPixels) {
    EXPECT_TRUE(EncodePng(Image()).empty());
    Image broken(4, 4);
    // A 4x4 picture needs 64 bytes.
    broken.rgba.resize(10);
    EXPECT_TRUE(EncodePng(broken).empty());
    std::string error;
    EXPECT_FALSE(WritePng("/tmp/never.png", broken, &error));
    EXPECT_NE(error.find("4x4"), std::string::npos) << error;
}

TEST(PngWriter, WritesTheFileOrSaysWhyNot) {
    Corvala::Testing::TempDir dir;
    const Image img = TestPicture(9, 5);
    const auto path = dir.Path() / "picture.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.string(), img, &error)) << error;
    const std::string bytes = Corvala::Testing::ReadFile(path);
    const auto png = EncodePng(img);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), png);

    EXPECT_FALSE(WritePng((dir.Path() / "missing" / "picture.png").string(), img, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}
