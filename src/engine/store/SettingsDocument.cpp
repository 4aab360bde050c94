#include "engine/store/SettingsDocument.h"

#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/store/Utf8.h"

namespace Corvala::Engine {

namespace {

constexpr int kVersion = 1;

std::string DumpForLog(const nlohmann::json& v) {
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string QuotedKey(const std::string& key) { return PrintableLine(DumpForLog(nlohmann::json(key))); }

ParsedSettings ParseSettings(const std::string& text, const std::string& formatTag) {
    ParsedSettings out;
    auto damaged = [&](std::string what) {
        out.values.clear();
        out.dropped.clear();
        out.damage = std::move(what);
        return out;
    };

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return damaged(std::string("is damaged (") + e.what() + ")");
    }
    if (!doc.is_object()) return damaged("is damaged (not a JSON object)");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != formatTag)
        return damaged("is damaged (\"format\" is not \"" + formatTag + "\")");
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer())
        return damaged("is damaged (\"version\" is missing or not an integer)");
    if (*version != kVersion) return damaged("has unsupported version " + version->dump());
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object())
        return damaged("is damaged (\"values\" is missing or not an object)");

    // A bad value costs only itself: the file still holds the good ones.
    for (auto& [key, v] : values->items()) {
        const char* problem = nullptr;
        if (v.is_string()) {
            out.values.emplace(key, v.get<std::string>());
        } else if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<std::int32_t>::max())) out.values.emplace(key, std::int32_t(u));
            else problem = "integer out of 32-bit range";
        } else if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
                out.values.emplace(key, std::int32_t(i));
            else problem = "integer out of 32-bit range";
        } else {
            problem = "neither an integer nor a text";
        }
        if (problem)
            out.dropped.push_back("dropped value " + QuotedKey(key) + " (" + problem + ": " +
                                  PrintableLine(DumpForLog(v), 120) + ")");
    }
    return out;
}

bool SerializeSettings(const SettingsValues& values, const std::string& formatTag, std::string& textOut,
                       std::string& errorOut) {
    errorOut.clear();
    try {
        nlohmann::ordered_json doc;
        doc["format"] = formatTag;
        doc["version"] = kVersion;
        auto& out = doc["values"] = nlohmann::ordered_json::object();
        for (auto& [key, v] : values) {
            if (const auto* i = std::get_if<std::int32_t>(&v)) out[key] = *i;
            else out[key] = std::get<std::string>(v);
        }
        textOut = doc.dump(2) + "\n";
        return true;
    } catch (const std::exception& e) {
        errorOut = e.what();
        return false;
    }
}

}  // namespace Corvala::Engine
