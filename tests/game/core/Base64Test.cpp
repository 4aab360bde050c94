// Standard Base64 as the colour's stored form uses it: RFC 4648 vectors and the strict decoder.
#include <gtest/gtest.h>

#include "game/core/Base64.h"

using namespace Corvala::Skerrit;
using Bytes = std::vector<std::uint8_t>;

namespace {
Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }
}  // namespace

// The lengths 0 to 6 pass twice through each remainder modulo 3: one left-over byte gives two
// padding signs, two give one, and a full group of three gives none.
TEST(Base64, Rfc4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> cases = {{"", ""},
                                                                    {"f", "Zg=="},
                                                                    {"fo", "Zm8="},
                                                                    {"foo", "Zm9v"},
                                                                    {"foob", "Zm9vYg=="},
                                                                    {"fooba", "Zm9vYmE="},
                                                                    {"foobar", "Zm9vYmFy"}};
    for (auto& [plain, text] : cases) {
        EXPECT_EQ(Base64::Encode(Of(plain)), text);
        EXPECT_EQ(Base64::Decode(text), Of(plain)) << text;
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(std::uint8_t(i));
    // 37 leaves remainder 1 when divided by 3, so the prefix lengths 0, 37, 74 and so on take
    // turns at no padding, "==" and "=".
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        Bytes part(all.begin(), all.begin() + std::ptrdiff_t(n));
        auto text = Base64::Encode(part);
        EXPECT_EQ(Base64::Decode(text), part);
    }
    // These 24 bits split into the six-bit values 62, 63, 62, 63, the two symbols in which the
    // standard alphabet differs from the URL-safe one.
    EXPECT_EQ(Base64::Encode(Bytes{0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Base64, StrictDecoderRefuses) {
    // "Zh==" and "Zm9=" have the right shape but set a spare bit under the padding: "f" must end
    // in "g" (100000), while "h" is 100001.
    for (const char* text : {"Zg=", "Zg", "Z", "Z===", "====", "Zh==", "Zm9=", "Zm9v\n", "Zm 9v", " Zm9v", "Zm9-",
                             "Zm9_", "=Zm9", "Zg==Zg==", "Zm=v", "Z=g=", "Zm9v====", "\xC3\xA9\xC3\xA9"}) {
        EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
    }
}
