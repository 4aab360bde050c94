/*
 * Packs a replay's bytes into a zlib stream and unpacks them again, in memory. InflateReplay feeds
 * the whole input to zlib and collects the output chunk by chunk, and turns the way the loop ended
 * into one line of error. Without SKERRIT_HAVE_ZLIB packing yields an empty vector and unpacking
 * refuses, while LooksDeflated still works, so a packed file can be told from a plain one.
 */
#include "app/core/ReplayCompression.h"

#include "app/core/ReplayFormat.h"

#ifdef SKERRIT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace Corvala::Skerrit::App {

std::vector<uint8_t> DeflateReplay(const std::vector<uint8_t>& file) {
#ifdef SKERRIT_HAVE_ZLIB
    // size goes in as the room in out and comes back as the bytes used, so out is cut to it
    // afterwards.
    uLongf size = compressBound(uLong(file.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, file.data(), uLong(file.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
    out.resize(size);
    return out;
#else
    (void)file;
    return {};
#endif
}

// A zlib stream's first two bytes: deflate, a window of up to 32 KB, a check that divides.
bool LooksDeflated(const std::vector<uint8_t>& b) {
    // For example 0x78 0x9c passes: the low four bits are 8, the high four 7, and 0x789c is 30876,
    // which is 31 * 996.
    return b.size() >= 2 && (b[0] & 0x0f) == 8 && (b[0] >> 4) <= 7 && (b[0] << 8 | b[1]) % 31 == 0;
}

std::optional<std::vector<uint8_t>> InflateReplay(const std::vector<uint8_t>& in, std::string& error) {
#ifdef SKERRIT_HAVE_ZLIB
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot unpack the replay";
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Checked after each chunk, so a small file that unpacks hugely stops at most 16 KB past
        // the cap.
        if (out.size() > kMaxReplayBytes) r = Z_MEM_ERROR;
        if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ran out before the end
    }
    inflateEnd(&z);
    // Bytes left over after the stream's end are refused too, as damage.
    if (r == Z_STREAM_END && z.avail_in == 0) return out;
    error = r == Z_BUF_ERROR || (r == Z_OK && z.avail_in == 0) ? "the replay is truncated"
            : r == Z_MEM_ERROR                                 ? "the replay unpacks to more than any run"
                                                               : "the replay is damaged (its packing)";
    return std::nullopt;
#else
    (void)in;
    error = "the replay is packed, and this build reads only plain ones";
    return std::nullopt;
#endif
}

}  // namespace Corvala::Skerrit::App
