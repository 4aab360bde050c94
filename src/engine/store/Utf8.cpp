/*
 * Checks text for well-formed UTF-8 and turns arbitrary bytes into one short line. Both line
 * builders ask the validator once, then go byte by byte: in valid text the bytes above 0x7F pass
 * unchanged, otherwise each is replaced or escaped alone. No state is kept between calls.
 */
#include "engine/store/Utf8.h"

namespace Corvala::Engine {

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF only continue a
        // sequence, so these leads are refused.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes.
            if (c == 0xE0) lo = 0xA0;
            // ED A0 80 would be U+D800, the first surrogate.
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (c == 0xF4) hi = 0x8F;
        } else
            return false;
        if (n - i < std::size_t(len)) return false;
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (int k = 2; k < len; ++k) {
            auto ck = static_cast<unsigned char>(s[i + k]);
            if (ck < 0x80 || ck > 0xBF) return false;
        }
        i += len;
    }
    return true;
}

std::string PrintableLine(std::string s, std::size_t max) {
    if (s.size() > max) s = s.substr(0, max) + "...";
    // Checked after the cut, which may have split a sequence.
    const bool utf8 = IsValidUtf8(s);
    for (char& c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = ' ';
        else if (u >= 0x80 && !utf8)
            c = '?';
    }
    return s;
}

std::string EscapedLine(std::string_view text, std::size_t max) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const bool utf8 = IsValidUtf8(text);
    for (std::size_t i = 0; i < text.size() && out.size() < max; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u == '\\')
            out += "\\\\";
        else if (u == '\n')
            out += "\\n";
        else if (u == '\t')
            out += "\\t";
        else if (u == '\r')
            out += "\\r";
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8)) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += char(u);
        }
        // Escapes go in whole, so out can pass max by up to three bytes: 299 of 300 plus \x1b
        // makes 303.
        if (out.size() >= max && i + 1 < text.size()) {
            // Never end inside a UTF-8 sequence.
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
            // The lead byte goes too, so even a sequence complete at the cut is dropped.
            if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
            return out + "...";
        }
    }
    return out;
}

}  // namespace Corvala::Engine
