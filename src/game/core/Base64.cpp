/*
 * Converts bytes to Base64 text and back. EncodeTo packs three bytes at a time into a 24-bit
 * number and cuts it into four 6-bit indexes into the alphabet; Decode reverses this through a
 * table built from the same alphabet at compile time. Decode gives up at the first group that
 * breaks a rule, so a caller gets the whole result or none.
 */
#include "game/core/Base64.h"

#include <array>

namespace Corvala::Skerrit::Base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character -> 6-bit value, or -1.
constexpr std::array<std::int8_t, 256> MakeTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    // The cast keeps the index within 0 to 255 where char is signed; Decode needs it for the same
    // reason.
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = std::int8_t(i);
    return t;
}
constexpr auto kTable = MakeTable();
}  // namespace

std::string Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    EncodeTo(bytes, out);
    return out;
}

void EncodeTo(std::span<const std::uint8_t> bytes, std::string& out) {
    out.clear();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 77, 97, 110 ("Man") split into 19, 22, 5, 46, which is "TWFu".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing ones count as zero bits: 77 alone gives 19
        // and 16, so "TQ==".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | (rest == 2 ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

std::optional<std::vector<std::uint8_t>> Decode(std::string_view text) {
    // Empty text passes and decodes to an empty vector, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int fill = 0;
        // A "=" in third place counts as fill only when the fourth is one too; otherwise it goes
        // to the table and fails there.
        if (last && text[i + 3] == '=') fill = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            std::int8_t d = k < 4 - fill ? kTable[static_cast<unsigned char>(text[i + k])] : 0;
            if (d < 0) return std::nullopt;  // also "=" anywhere but the fill
            v = v << 6 | std::uint32_t(d);
        }
        // Unused bits of the last character must be zero (one text per byte sequence).
        if ((fill == 1 && (v & 0xFF) != 0) || (fill == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
        // "TQ==" arrives here as 0x4D0000 and yields the single byte 77; "TR==" makes 0x4D1000 and
        // has been refused above.
        out.push_back(std::uint8_t(v >> 16));
        if (fill < 2) out.push_back(std::uint8_t(v >> 8));
        if (fill < 1) out.push_back(std::uint8_t(v));
    }
    return out;
}

}  // namespace Corvala::Skerrit::Base64
