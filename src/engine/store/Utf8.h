// UTF-8 checks for text that must fit in a JSON file or a log line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Corvala::Engine {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): what JSON can hold.
bool IsValidUtf8(std::string_view text);

// One printable line of valid UTF-8 whatever the bytes, for log lines: cut to maxBytes (then
// "..."), control characters become spaces and, when the text is not valid UTF-8, bytes
// above 0x7F become '?'.
std::string PrintableLine(std::string text, std::size_t maxBytes = 300);

// The same text shown so that every byte can be told, for a path or a value in an error line:
// control characters as \n, \t, \r or \xHH, a backslash as \\, bytes that are not UTF-8 as
// \xHH; cut to about maxBytes (then "...").
std::string EscapedLine(std::string_view text, std::size_t maxBytes = 300);

}  // namespace Corvala::Engine
