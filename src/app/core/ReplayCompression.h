// Replays deflated (zlib's format), as the window keeps them; the reader takes both forms.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Corvala::Skerrit::App {

// A replay file deflated. Empty where the build has no zlib (the page deflates in its script).
std::vector<uint8_t> DeflateReplay(const std::vector<uint8_t>& file);
// A zlib stream's first two bytes.
bool LooksDeflated(const std::vector<uint8_t>& bytes);
// Inflates at most kMaxReplayBytes; nothing, with the reason in one line, when the stream is bad.
std::optional<std::vector<uint8_t>> InflateReplay(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace Corvala::Skerrit::App
