// The settings as a text document, the form a backend keeps. Pretty-printed JSON, keys in
// byte order:
//   {"format": "<tag>", "version": 1, "values": {"SCORE": 5, "BACKGROUND_COLOR": "AAAAgD8..."}}
// JSON integers are integers, JSON strings are texts. The format tag says whose file it is:
// the app picks it, and must never change it, since a text with another tag does not load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Corvala::Engine {

using SettingsValue = std::variant<std::int32_t, std::string>;
using SettingsValues = std::map<std::string, SettingsValue>;

// A settings document is a few hundred bytes; these are far beyond any the game writes, and
// a text past them is not one of ours. SerializeSettings refuses to write past them too, so
// nothing the store saves is set aside when read back.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;
inline constexpr std::size_t kMaxSettingsValues = 10000;

struct ParsedSettings {
    SettingsValues values;
    // Set when the text as a whole is unusable (not JSON, cut short, another format tag or
    // version, the wrong shape, over the limits above); values is then empty. Worded to follow the text's location:
    // "is damaged (...)", "has unsupported version 2".
    std::string damage;
    // One message per value that was dropped, in key order: neither an integer nor a text
    // (nested at any depth, or a number no double holds, like 1e400), or an integer outside
    // 32 bits, or an earlier value of a key given twice (the last is kept); and one for a
    // second "values" member, whose values join the first's. Each quotes at most a few dozen
    // bytes of a value. The other values are kept.
    std::vector<std::string> dropped;
};

// Never throws. Linear in the text and n log n in its values; no recursion, so no depth of
// nesting can exhaust the stack.
ParsedSettings ParseSettings(const std::string& text, const std::string& formatTag);

// The document for values, which ParseSettings reads back as the same values, written over
// textOut (whose capacity is reused: a flush that fits allocates nothing). False with
// errorOut set when it cannot be written (a key or text that is not valid UTF-8, or over the
// limits above).
bool SerializeSettings(const SettingsValues& values, const std::string& formatTag, std::string& textOut,
                       std::string& errorOut);

// A key as JSON quotes it, for log lines and errors (bytes that are not UTF-8 are replaced).
std::string QuotedKey(const std::string& key);

}  // namespace Corvala::Engine
