/*
 * Encodes a picture as PNG bytes and writes them to a file. EncodePng turns the pixels into
 * filtered scanlines, deflates them with matches or in stored blocks, wraps the result in a zlib
 * header and checksum, and frames it in chunks that each carry a CRC. WritePng encodes first and
 * only then opens the file. Failure travels as an empty vector from EncodePng and as false with a
 * message from WritePng.
 */
#include "engine/render/PngWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Corvala::Engine {

namespace {

// Entry n is the CRC register after shifting byte n through eight steps of the bit-reflected
// polynomial, so Crc32 can advance a whole byte with one lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = MakeCrcTable();

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length field counts the data alone, while the CRC covers the type and the data. The start is
// kept as an index, because the inserts may move the buffer. An empty chunk may pass null data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    PutBE32(out, uint32_t(size));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    PutBE32(out, Crc32(out.data() + start, size + 4));
}

// ---- Scanlines -----------------------------------------------------------------------------

uint8_t Paeth(int a, int b, int c) {
    // Picks the neighbour nearest to a + b - c, worked out in int so nothing wraps. For a = 50, b
    // = 60, c = 50 the estimate is 60, so b wins. Ties must go to a, then b, then c, since a
    // decoder repeats the same choice.
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return pb <= pc ? uint8_t(b) : uint8_t(c);
}

// Filter byte and row, for every row. With `choose`, each row takes the filter whose output has
// the smallest sum of magnitudes (the usual heuristic); otherwise every row is filter None.
std::vector<uint8_t> Scanlines(const Image& img, bool choose) {
    const size_t stride = size_t(img.width) * 4;
    std::vector<uint8_t> out;
    out.reserve((stride + 1) * size_t(img.height));
    std::array<std::vector<uint8_t>, 5> trial;
    for (auto& t : trial) t.resize(stride);
    const std::vector<uint8_t> zeros(stride, 0);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.rgba.data() + size_t(y) * stride;
        if (!choose) {
            out.push_back(0);
            out.insert(out.end(), row, row + stride);
            continue;
        }
        // Filters predict from the original bytes, not the filtered ones; above the first row the
        // format takes zeros.
        const uint8_t* up = y > 0 ? row - stride : zeros.data();
        int best = 0;
        uint64_t bestCost = UINT64_MAX;
        for (int f = 0; f < 5; ++f) {
            uint64_t cost = 0;
            for (size_t i = 0; i < stride; ++i) {
                // The neighbour to the left is the same channel one pixel back, hence 4 bytes;
                // before the first pixel it counts as 0.
                int a = i >= 4 ? row[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
                int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : Paeth(a, b, c);
                uint8_t v = uint8_t(row[i] - pred);
                trial[f][i] = v;
                // The difference wraps modulo 256 and is weighed as a signed byte: 250 stands for
                // -6 and costs 6.
                cost += v < 128 ? v : 256 - v;
            }
            // Strictly less, so on a tie the lower filter number stays.
            if (cost < bestCost) bestCost = cost, best = f;
        }
        out.push_back(uint8_t(best));
        out.insert(out.end(), trial[best].begin(), trial[best].end());
    }
    return out;
}

// ---- Deflate -------------------------------------------------------------------------------

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Appends `count` bits of `bits`, least significant first.
    void Put(uint32_t bits, int count) {
        // Fewer than 8 bits are left over between calls, so even a 32-bit value fits in the 64-bit
        // accumulator. The bits above `count` must be zero, or they would mix with the next value.
        acc_ |= uint64_t(bits) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    // Pads the last partial byte with zero bits; bytes appended to the vector before this would
    // land ahead of the pending bits.
    void Flush() {
        if (used_ > 0) out_.push_back(uint8_t(acc_));
        acc_ = 0;
        used_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int used_ = 0;
};

// Entry i belongs to length symbol 257 + i. The extra bits give the offset from the base, and 258
// has an entry of its own with none.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Huffman codes enter the stream from their top bit, but Put sends the lowest bit first. Symbol 0
// has the 8-bit code 0x30, which is stored as 0x0C.
uint32_t Reverse(uint32_t code, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
    return r;
}

// The fixed literal/length code, already bit-reversed for the LSB-first stream.
struct FixedCode {
    std::array<uint16_t, 288> code{};
    std::array<uint8_t, 288> bits{};
    FixedCode() {
        for (int s = 0; s < 288; ++s) {
            int n;
            uint32_t c;
            if (s < 144)
                n = 8, c = 0x30u + uint32_t(s);
            else if (s < 256)
                n = 9, c = 0x190u + uint32_t(s - 144);
            else if (s < 280)
                n = 7, c = uint32_t(s - 256);
            else
                n = 8, c = 0xC0u + uint32_t(s - 280);
            code[size_t(s)] = uint16_t(Reverse(c, n));
            bits[size_t(s)] = uint8_t(n);
        }
    }
};

void PutSymbol(BitWriter& w, const FixedCode& fc, int s) { w.Put(fc.code[size_t(s)], fc.bits[size_t(s)]); }

// Length 20 at distance 100 becomes symbol 269 (base 19) with 1 in 2 extra bits, then distance
// code 13 (base 97) with 3 in 5 extra bits. Length must be 3 to 258 and distance 1 to 32768, or
// the searches down the tables find no proper entry.
void PutMatch(BitWriter& w, const FixedCode& fc, int length, int dist) {
    int lc = 28;
    while (kLengthBase[lc] > length) --lc;
    PutSymbol(w, fc, 257 + lc);
    if (kLengthExtra[lc]) w.Put(uint32_t(length - kLengthBase[lc]), kLengthExtra[lc]);
    int dc = 29;
    while (kDistBase[dc] > dist) --dc;
    // Only the code is reversed; extra bits go in as plain numbers, lowest bit first.
    w.Put(Reverse(uint32_t(dc), 5), 5);
    if (kDistExtra[dc]) w.Put(uint32_t(dist - kDistBase[dc]), kDistExtra[dc]);
}

// One final fixed-Huffman block: greedy LZ77 over a 32 KiB window with hash chains.
void DeflateFixed(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    static const FixedCode fc;
    constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 48, kMinMatch = 3, kMaxMatch = 258;
    // head holds the newest position for each hash, and prev links each position to the one before
    // it with the same hash. prev is a ring over the window, so old links are overwritten as the
    // input advances.
    std::vector<int32_t> head(size_t(1) << kHashBits, -1);
    std::vector<int32_t> prev(kWindow, -1);
    auto hash = [&](size_t i) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        // The last two positions have no three bytes to hash, so they never start a match.
        if (i + 2 >= n) return;
        uint32_t h = hash(i);
        prev[i & (kWindow - 1)] = head[h];
        head[h] = int32_t(i);
    };

    BitWriter w(out);
    w.Put(1, 1);  // BFINAL
    w.Put(1, 2);  // BTYPE 01: fixed Huffman
    size_t i = 0;
    while (i < n) {
        int bestLen = 0, bestDist = 0;
        if (i + kMinMatch <= n) {
            const int limit = int(std::min<size_t>(kMaxMatch, n - i));
            int32_t cand = head[hash(i)];
            for (int chain = kMaxChain; cand >= 0 && chain > 0; --chain) {
                const size_t c = size_t(cand);
                if (i - c >= size_t(kWindow)) break;
                // A candidate can beat the best only if it also agrees at the byte just past the
                // best length, so one comparison skips most of the losers. The index stays in
                // range because a match reaching `limit` ends the search.
                if (data[c + size_t(bestLen)] == data[i + size_t(bestLen)]) {
                    // The run may pass i into the bytes being matched, which deflate allows: a
                    // long run of one byte becomes a literal and matches at distance 1.
                    int len = 0;
                    while (len < limit && data[c + size_t(len)] == data[i + size_t(len)]) ++len;
                    if (len > bestLen) {
                        bestLen = len;
                        bestDist = int(i - c);
                        if (len == limit) break;
                    }
                }
                int32_t next = prev[c & (kWindow - 1)];
                if (next >= cand) break;  // the slot was reused by a newer position
                cand = next;
            }
        }
        // Different byte triples can share a hash, so a candidate may match fewer than 3 bytes;
        // those go out as literals.
        if (bestLen >= kMinMatch) {
            PutMatch(w, fc, bestLen, bestDist);
            // Positions inside the match are entered too, so later data can match from the middle
            // of it. Inserting comes after the search, or a position would find itself at distance
            // 0.
            for (int k = 0; k < bestLen; ++k) insert(i + size_t(k));
            i += size_t(bestLen);
        } else {
            PutSymbol(w, fc, data[i]);
            insert(i);
            ++i;
        }
    }
    PutSymbol(w, fc, 256);  // end of block
    w.Flush();
}

// A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. The loop
// tests at its end, so empty input still gets the final block the stream needs.
void DeflateStored(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    size_t pos = 0;
    do {
        size_t len = std::min<size_t>(65535, n - pos);
        bool last = pos + len == n;
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00, padded to the byte
        out.push_back(uint8_t(len));
        out.push_back(uint8_t(len >> 8));
        // The length is repeated with its bits inverted, as the format requires.
        out.push_back(uint8_t(~len));
        out.push_back(uint8_t(~len >> 8));
        out.insert(out.end(), data + pos, data + pos + len);
        pos += len;
    } while (pos < n);
}

}  // namespace

// The inversion on the way in undoes the one on the way out, which is what lets a previous result
// be passed back to continue.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The low half is 1 plus the sum of the bytes, the high half the sum of those running sums. A
// single byte 97 gives 98 in both, 0x00620062.
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        size_t block = std::min<size_t>(size, 5552);  // the longest run without overflow
        size -= block;
        while (block--) {
            a += *data++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> EncodePng(const Image& img, PngDeflate deflate) {
    // Scanlines reads rows without bounds checks, so the buffer size must match exactly. The signs
    // are tested before the sizes are cast to unsigned.
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != size_t(img.width) * size_t(img.height) * 4) return {};
    const std::vector<uint8_t> raw = Scanlines(img, deflate == PngDeflate::Fixed);

    std::vector<uint8_t> z;
    z.reserve(deflate == PngDeflate::Fixed ? raw.size() / 4 + 64 : raw.size() + raw.size() / 65535 * 5 + 16);
    z.push_back(0x78);  // deflate, 32 KiB window
    z.push_back(0x01);  // no dictionary; (0x78 * 256 + 0x01) % 31 == 0
    if (deflate == PngDeflate::Fixed)
        DeflateFixed(raw.data(), raw.size(), z);
    else
        DeflateStored(raw.data(), raw.size(), z);
    // The checksum is of the filtered scanlines before compression, and is big-endian although the
    // deflate bits run lowest first.
    PutBE32(z, Adler32(raw.data(), raw.size()));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(z.size() + 64);
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, uint32_t(img.width));
    PutBE32(ihdr, uint32_t(img.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", ihdr.data(), ihdr.size());
    PutChunk(png, "IDAT", z.data(), z.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

bool WritePng(const std::string& path, const Image& img, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Encoding comes before opening, since "wb" empties an existing file: a picture that cannot be
    // encoded leaves it as it was.
    const std::vector<uint8_t> png = EncodePng(img);
    if (png.empty())
        return fail("cannot encode a " + std::to_string(img.width) + "x" + std::to_string(img.height) + " image with " +
                    std::to_string(img.rgba.size()) + " bytes of pixels");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot open " + path + ": " + std::strerror(errno));
    const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Saved now, because fclose may change errno.
    const int writeError = wrote ? 0 : errno;
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write. The
    // file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) return fail("cannot write " + path + ": " + std::strerror(wrote ? errno : writeError));
    return true;
}

}  // namespace Corvala::Engine
