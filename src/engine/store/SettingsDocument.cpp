/*
 * Turns settings text in JSON form into a map of integer and text values, and such a map back into
 * text. Parsing makes a single forward pass: a cursor-based reader checks syntax while lambdas in
 * the parse function sort what it finds into kept values, dropped values and notes. A syntax
 * error, a wrong header or too many values discards everything gathered and yields only a damage
 * message, whereas a value of an unsupported kind costs just that value and leaves a line about
 * it. Writing enforces the same limits on size, value count and UTF-8 that parsing does, so a file
 * is refused before it is saved rather than when it is next loaded.
 */
#include "engine/store/SettingsDocument.h"

#include <charconv>
#include <string_view>

#include "engine/store/Utf8.h"

namespace Corvala::Engine {

namespace {

// Only the parser compares against this; SerializeSettings writes the version as a literal 1 in
// its text. Change both together, or files written here will be refused as unsupported.
constexpr int kVersion = 1;
// How much of a dropped value its log line quotes.
constexpr std::size_t kQuoteBytes = 40;

// JSON text as our files write it: UTF-8 kept as it is, control characters escaped.
void AppendQuoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string Quote(std::string_view raw) {
    if (raw.size() <= kQuoteBytes) return PrintableLine(std::string(raw), kQuoteBytes);
    // Copies at most 41 bytes however long the value is. The one byte over the limit is what tells
    // a cut value from one of exactly 40 bytes.
    return PrintableLine(std::string(raw.substr(0, kQuoteBytes + 1)), kQuoteBytes);
}

// A reader of the JSON text, by hand and without recursion: containers are tracked on a
// byte stack, so a value nested a million deep costs a megabyte at most (the text's own
// size), never the call stack. The first syntax error stops it.
class Reader {
public:
    // Keeps pointers into text and copies nothing, so the text must outlive the reader. begin_
    // stays before a skipped byte-order mark, so reported offsets count from the real start of the
    // file.
    explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;  // editors' byte-order mark
    }

    const std::string& error() const { return error_; }
    const char* pos() const { return p_; }

    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool AtEnd() const { return p_ == end_; }
    bool Peek(char c) const { return p_ < end_ && *p_ == c; }
    // Gives '\0' at the end, which matches no character that can start a value, so callers may
    // compare without a bounds check of their own.
    char PeekChar() const { return p_ < end_ ? *p_ : '\0'; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++p_;
        return true;
    }
    bool Expect(char c, const char* what) { return Take(c) || Fail(what); }

    // Keeps the first message only, so an outer caller that fails in turn cannot hide the place
    // where the trouble began. Returning false lets callers write "return Fail(...)". An error at
    // the very end of the text is marked "cut short", which sets a truncated file apart from a
    // malformed one.
    bool Fail(const char* what) {
        if (error_.empty())
            error_ = std::string(AtEnd() ? "cut short: " : "") + what + " at byte " + std::to_string(p_ - begin_);
        return false;
    }

    // At a '"': the text, unescaped, into out.
    bool ReadString(std::string& out) {
        out.clear();
        if (!Expect('"', "expected a text")) return false;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            // Plain characters are appended as whole runs; only a quote, a backslash, a control
            // character or the end of the text stops a run.
            out.append(run, std::size_t(p_ - run));
            if (AtEnd()) return Fail("unterminated text");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                // Checked once on the finished text, after the escapes are decoded, so a bad byte
                // sequence is reported at the offset just past the closing quote.
                return IsValidUtf8(out) || Fail("a text that is not UTF-8");
            }
            if (c != '\\') return Fail("a control character in a text");
            ++p_;
            if (AtEnd()) return Fail("unterminated text");
            switch (*p_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!Hex4(cp)) return false;
                    // Surrogates have no UTF-8 form of their own, so a low one may only appear as
                    // the second half of a pair, which the next branch consumes.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lo;
                        if (!Take('\\') || !Take('u')) return Fail("a high surrogate without its low half");
                        if (!Hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return Fail("a high surrogate without its low half");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                // Steps back so that the reported offset is that of the unknown letter, not the
                // character after it.
                default: --p_; return Fail("an unknown escape");
            }
        }
    }

    enum class Number { Int32, OutOfRange, NotInteger };
    // At '-' or a digit. Integers (no fraction, no exponent) are read exactly, whatever their
    // length; every other number is only checked, since the store keeps none of them.
    bool ReadNumber(Number& kind, std::int32_t& value) {
        const bool negative = Take('-');
        if (!(Peek('0') || (PeekChar() >= '1' && PeekChar() <= '9'))) return Fail("expected a digit");
        long long magnitude = 0;
        bool big = false;
        // A leading zero stands alone in JSON. For "01" the number ends after the 0, and the
        // caller then fails on the 1 where it expects a comma or a closing bracket.
        if (Take('0')) {
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                // Once past 2^31 the sum is frozen and further digits are only stepped over. The
                // last multiplication starts from at most 2147483648, so long long cannot overflow
                // however many digits follow.
                if (!big) {
                    magnitude = magnitude * 10 + (*p_ - '0');
                    big = magnitude > (1LL << 31);
                }
                ++p_;
            }
        }
        bool integer = true;
        if (Take('.')) {
            integer = false;
            if (!Digits()) return false;
        }
        if (Take('e') || Take('E')) {
            integer = false;
            if (!Take('+')) Take('-');
            if (!Digits()) return false;
        }
        if (!integer) {
            kind = Number::NotInteger;
        } else if (big || magnitude > (negative ? (1LL << 31) : (1LL << 31) - 1)) {
            kind = Number::OutOfRange;
        } else {
            kind = Number::Int32;
            value = std::int32_t(negative ? -magnitude : magnitude);
        }
        return true;
    }

    // Any one JSON value, checked and passed over.
    bool SkipValue() {
        // One byte for each container still open, the innermost last. For {"a":[1,2]} it grows to
        // "{[", the ']' takes it back to "{", and the '}' empties it, which ends the value.
        stack_.clear();
        for (;;) {
            SkipSpace();
            // A value starts here.
            if (Take('{')) {
                SkipSpace();
                if (!Take('}')) {
                    stack_ += '{';
                    if (!MemberKey()) return false;
                    continue;
                }
            } else if (Take('[')) {
                SkipSpace();
                if (!Take(']')) {
                    stack_ += '[';
                    continue;
                }
            } else if (!SkipScalar()) {
                return false;
            }
            // After a value: close what ends here, then go on to the next member or element.
            for (;;) {
                // Returns before skipping any space, so pos() is exactly at the end of the value.
                // The callers that quote the raw text rely on this.
                if (stack_.empty()) return true;
                SkipSpace();
                const char open = stack_.back();
                // After a comma a new value must follow. The outer loop would find ']' in "[1,]"
                // or, by way of MemberKey, '}' in {"a":1,} and fail, so trailing commas are
                // refused.
                if (Take(',')) {
                    if (open == '{' && !MemberKey()) return false;
                    break;
                }
                // The byte on the stack decides which bracket may close, so "[1}" is an error
                // rather than a match.
                if (!Take(open == '{' ? '}' : ']'))
                    return Fail(open == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
                stack_.pop_back();
            }
        }
    }

    // A member's key and its colon, for any object.
    bool MemberKey() {
        SkipSpace();
        if (!ReadString(scratch_)) return false;
        SkipSpace();
        return Expect(':', "expected ':'");
    }

private:
    bool Digits() {
        if (!(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return Fail("expected a digit");
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return true;
    }

    bool Hex4(unsigned& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (AtEnd()) return Fail("unterminated text");
            const char c = *p_;
            unsigned d;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                return Fail("a bad \\u escape");
            out = out * 16 + d;
            ++p_;
        }
        return true;
    }

    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool Literal(std::string_view word) {
        // The length is compared first so that the view never reaches past the end. Only the
        // prefix is checked: "truex" passes here and fails at the x, when the caller looks for
        // what comes next.
        if (std::size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return Fail("not a JSON value");
        p_ += word.size();
        return true;
    }

    bool SkipScalar() {
        switch (PeekChar()) {
            case '"': return ReadString(scratch_);
            case 't': return Literal("true");
            case 'f': return Literal("false");
            case 'n': return Literal("null");
            default: {
                const char c = PeekChar();
                if (c != '-' && !(c >= '0' && c <= '9')) return Fail("not a JSON value");
                Number kind = Number::NotInteger;
                std::int32_t ignored;
                return ReadNumber(kind, ignored);
            }
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string error_, scratch_, stack_;
};

// What the top level held under one of its three names.
struct Field {
    bool present = false;
    // At most one of isText and isInteger is set; both stay false for a fraction, a literal, an
    // array or an object. An integer too large for 32 bits has isInteger without inRange.
    bool isText = false, isInteger = false, inRange = false;
    std::string text;          // a text's value
    std::int32_t integer = 0;  // an integer's value, when inRange (32 bits)
    std::string raw;           // the value as written, cut short, for messages
};

}  // namespace

// Quoting comes first, so a line break inside the key appears as \n in the message. The key may
// hold invalid UTF-8, since SerializeSettings calls this to report just that.
std::string QuotedKey(const std::string& key) {
    std::string out;
    AppendQuoted(out, key);
    return PrintableLine(std::move(out));
}

ParsedSettings ParseSettings(const std::string& text, const std::string& formatTag) {
    ParsedSettings out;
    // Clears whatever was already read, so a result with damage set carries no values and no
    // dropped lines. The messages start with a verb because they are meant to follow a subject.
    auto damaged = [&](std::string what) {
        out.values.clear();
        out.dropped.clear();
        out.damage = std::move(what);
        return out;
    };
    if (text.size() > kMaxSettingsBytes)
        return damaged("is too large (" + std::to_string(text.size()) + " bytes, at most " +
                       std::to_string(kMaxSettingsBytes) + ")");

    Reader r(text);
    auto notJson = [&] { return damaged("is damaged (not JSON: " + r.error() + ")"); };
    r.SkipSpace();
    // "[1]" is reported as not being an object, while "[1] x" is reported as not being JSON, since
    // the text after the value is checked first.
    if (!r.Peek('{')) {
        // Say whether it is JSON of the wrong shape or no JSON at all.
        if (r.AtEnd()) return damaged("is damaged (not JSON: empty)");
        if (!r.SkipValue()) return notJson();
        r.SkipSpace();
        if (!r.AtEnd()) {
            r.Fail("trailing text");
            return notJson();
        }
        return damaged("is damaged (not a JSON object)");
    }

    Field format, version;
    bool valuesPresent = false, valuesIsObject = false, tooMany = false;
    // Dropped values by key, so a later duplicate replaces an earlier one either way.
    std::map<std::string, std::string> dropped, repeated;
    std::vector<std::string> notes;
    std::string key, member;

    // Reads one top-level member's value into a field: a text, an integer, or anything else.
    auto readField = [&](Field& f) {
        // Starts from a blank field, so a repeated "format" or "version" replaces the earlier one
        // entirely and leaves no flag of it behind.
        f = Field{};
        f.present = true;
        const char* start = r.pos();
        if (r.Peek('"')) {
            if (!r.ReadString(f.text)) return false;
            f.isText = true;
        } else if (r.PeekChar() == '-' || (r.PeekChar() >= '0' && r.PeekChar() <= '9')) {
            Reader::Number kind = Reader::Number::NotInteger;
            if (!r.ReadNumber(kind, f.integer)) return false;
            f.isInteger = kind != Reader::Number::NotInteger;
            f.inRange = kind == Reader::Number::Int32;
        } else if (!r.SkipValue()) {
            return false;
        }
        f.raw = Quote(std::string_view(start, std::size_t(r.pos() - start)));
        return true;
    };

    auto readValues = [&] {
        // A second "values" adds to the first rather than replacing it: no value goes unsaid.
        if (valuesPresent) notes.emplace_back("\"values\" given twice; the values of both are read");
        valuesPresent = true;
        // Set anew for each "values" member. If a second one is not an object, the whole text is
        // refused below, even though the first was fine.
        valuesIsObject = r.Peek('{');
        if (!valuesIsObject) return r.SkipValue();
        r.Take('{');
        r.SkipSpace();
        if (r.Take('}')) return true;
        for (;;) {
            r.SkipSpace();
            if (!r.ReadString(key)) return false;
            r.SkipSpace();
            if (!r.Expect(':', "expected ':'")) return false;
            r.SkipSpace();
            const char* start = r.pos();
            const char* problem = nullptr;
            if (out.values.count(key) || dropped.count(key))
                repeated.insert_or_assign(key, "key " + QuotedKey(key) + " given twice; the last value is kept");
            if (r.Peek('"')) {
                std::string value;
                if (!r.ReadString(value)) return false;
                out.values.insert_or_assign(key, SettingsValue(std::move(value)));
            } else if (r.PeekChar() == '-' || (r.PeekChar() >= '0' && r.PeekChar() <= '9')) {
                Reader::Number kind = Reader::Number::NotInteger;
                std::int32_t i = 0;
                if (!r.ReadNumber(kind, i)) return false;
                if (kind == Reader::Number::Int32)
                    out.values.insert_or_assign(key, SettingsValue(i));
                else
                    problem = kind == Reader::Number::OutOfRange ? "integer out of 32-bit range"
                                                                 : "neither an integer nor a text";
            } else {
                if (!r.SkipValue()) return false;
                problem = "neither an integer nor a text";
            }
            if (problem) {
                // Also removes an earlier good value: {"a":1,"a":1.5} ends with no value for a and
                // one dropped line. In the reverse order the good value erases the dropped line.
                out.values.erase(key);
                dropped.insert_or_assign(key, "dropped value " + QuotedKey(key) + " (" + problem + ": " +
                                                  Quote(std::string_view(start, std::size_t(r.pos() - start))) + ")");
            } else {
                dropped.erase(key);
            }
            // A key is in one map or the other, never both, so the sum is the number of distinct
            // keys. Counting dropped ones as well bounds the memory that bad values can take up.
            if (out.values.size() + dropped.size() > kMaxSettingsValues) {
                tooMany = true;
                return false;
            }
            r.SkipSpace();
            if (r.Take(',')) continue;
            return r.Expect('}', "expected ',' or '}'");
        }
    };

    r.Take('{');
    r.SkipSpace();
    if (!r.Take('}')) {
        for (;;) {
            r.SkipSpace();
            if (!r.ReadString(member)) return notJson();
            r.SkipSpace();
            if (!r.Expect(':', "expected ':'")) return notJson();
            r.SkipSpace();
            bool ok;
            if (member == "format")
                ok = readField(format);
            else if (member == "version")
                ok = readField(version);
            else if (member == "values")
                ok = readValues();
            else
                ok = r.SkipValue();
            // Stops for a syntax error and for too many values alike; the checks after the loop
            // tell them apart.
            if (!ok) break;
            r.SkipSpace();
            if (r.Take(',')) continue;
            r.Expect('}', "expected ',' or '}'");
            break;
        }
        // Comes before the error check because stopping at the limit sets no reader error. Without
        // it the unread rest would be reported as trailing text.
        if (tooMany) return damaged("is damaged (more than " + std::to_string(kMaxSettingsValues) + " values)");
        if (!r.error().empty()) return notJson();
    }
    r.SkipSpace();
    if (!r.AtEnd()) {
        r.Fail("trailing text");
        return notJson();
    }

    // The header is judged only once the whole text has parsed, so its members may come in any
    // order. The tag is checked before the version, so a file of another format is not called an
    // unsupported version.
    if (!format.isText || format.text != formatTag)
        return damaged("is damaged (\"format\" is not \"" + formatTag + "\")");
    if (!version.isInteger) return damaged("is damaged (\"version\" is missing or not an integer)");
    // An integer too big for 32 bits also lands here, and raw quotes it as it was written. A
    // version of 1.0 is refused one line earlier, as not an integer.
    if (!version.inRange || version.integer != kVersion) return damaged("has unsupported version " + version.raw);
    if (!valuesPresent || !valuesIsObject) return damaged("is damaged (\"values\" is missing or not an object)");

    // The lines come out grouped: notes on a doubled "values", then repeated keys, then dropped
    // values, the latter two sorted by key.
    for (auto& line : notes) out.dropped.push_back(std::move(line));
    for (auto& [k, line] : repeated) out.dropped.push_back(std::move(line));
    for (auto& [k, line] : dropped) out.dropped.push_back(std::move(line));
    return out;
}

// textOut is complete only when this returns true; otherwise errorOut says why.
bool SerializeSettings(const SettingsValues& values, const std::string& formatTag, std::string& textOut,
                       std::string& errorOut) {
    errorOut.clear();
    textOut.clear();
    if (values.size() > kMaxSettingsValues) {
        errorOut = std::to_string(values.size()) + " values, more than a file may hold (" +
                   std::to_string(kMaxSettingsValues) + ")";
        return false;
    }
    // The reader rejects a whole file over one text that is not UTF-8, so the tag, each key and
    // each text value are checked before they are written.
    if (!IsValidUtf8(formatTag)) {
        errorOut = "the format tag is not valid UTF-8";
        return false;
    }
    // Laid out as the files have always been: two-space indents, keys in byte order.
    textOut += "{\n  \"format\": ";
    AppendQuoted(textOut, formatTag);
    textOut += ",\n  \"version\": 1,\n  \"values\": {";
    bool first = true;
    char digits[16];
    for (const auto& [key, v] : values) {
        if (!IsValidUtf8(key)) {
            errorOut = "key " + QuotedKey(key) + " is not valid UTF-8";
            return false;
        }
        textOut += first ? "\n    " : ",\n    ";
        first = false;
        AppendQuoted(textOut, key);
        textOut += ": ";
        if (const auto* i = std::get_if<std::int32_t>(&v)) {
            // The longest result, -2147483648, takes 11 characters, so the buffer always suffices
            // and the error code needs no look. to_chars writes no terminator, hence the length
            // taken from r.ptr.
            auto r = std::to_chars(digits, digits + sizeof digits, *i);
            textOut.append(digits, r.ptr);
        } else {
            const std::string& s = std::get<std::string>(v);
            if (!IsValidUtf8(s)) {
                errorOut = "the text for " + QuotedKey(key) + " is not valid UTF-8";
                return false;
            }
            AppendQuoted(textOut, s);
        }
    }
    // With no values the brace is closed on the same line, giving "values": {}.
    textOut += first ? "}\n}\n" : "\n  }\n}\n";
    // Measured on the finished text because quoting can lengthen it: one control character may
    // become six bytes. ParseSettings applies the same limit.
    if (textOut.size() > kMaxSettingsBytes) {
        errorOut = "the file would be " + std::to_string(textOut.size()) + " bytes, more than a file may hold (" +
                   std::to_string(kMaxSettingsBytes) + ")";
        textOut.clear();
        return false;
    }
    return true;
}

}  // namespace Corvala::Engine
