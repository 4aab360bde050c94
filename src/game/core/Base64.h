// Standard Base64 (RFC 4648: alphabet A-Z a-z 0-9 + /, "=" fill), as the stored form of a colour uses.
// Ours because the stored colour form needs a strict reader, which common decoders are not.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvala::Skerrit::Base64 {

// 4 characters for every 3 bytes, the last group filled with "=".
std::string Encode(std::span<const std::uint8_t> bytes);
// The same into `out`, which keeps its room (nothing is allocated once it has enough).
void EncodeTo(std::span<const std::uint8_t> bytes, std::string& out);

// Strict: nullopt unless the text is exactly what Encode produces for some bytes (length a
// multiple of 4, alphabet characters only, no spaces or line breaks, at most two "=" and only
// at the end, unused bits of the last character zero).
std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);

}  // namespace Corvala::Skerrit::Base64
