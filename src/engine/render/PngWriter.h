// Writes an RGBA picture as a PNG file with our own small encoder (no zlib): 8-bit RGBA,
// one IDAT chunk holding a zlib stream, compressed with fixed-Huffman deflate blocks or kept
// in stored blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace Corvala::Engine {

enum class PngDeflate {
    Fixed,   // per-row filters, LZ77 matches, the fixed Huffman code: small files for flat art
    Stored,  // filter None, stored blocks: the pixels stand in the file byte for byte
};

// The whole file. Empty when the image has no pixels or its buffer does not match its size.
std::vector<uint8_t> EncodePng(const Image& img, PngDeflate deflate = PngDeflate::Fixed);

// Encodes and writes the file; on failure returns false and, if asked, says why.
bool WritePng(const std::string& path, const Image& img, std::string* error = nullptr);

// The checksums the format needs. Pass the previous result to continue over more bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

}  // namespace Corvala::Engine
