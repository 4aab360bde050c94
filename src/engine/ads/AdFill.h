// How the house ads answer loads; header only, so a command line can name it without
// linking the ad layer.
#pragma once
#include <optional>
#include <string_view>

namespace Corvala::Engine::Ads {

enum class Fill {
    Fill,  // every load fills
    None,  // nothing is served and no load is ever answered, as with ads switched off
    Fail,  // every load fails, as when offline
};

inline const char* FillName(Fill fill) {
    switch (fill) {
        case Fill::Fill: return "fill";
        case Fill::None: return "none";
        case Fill::Fail: return "fail";
    }
    return "fill";
}

inline std::optional<Fill> ParseFill(std::string_view text) {
    for (Fill f : {Fill::Fill, Fill::None, Fill::Fail})
        if (text == FillName(f)) return f;
    return std::nullopt;
}

}  // namespace Corvala::Engine::Ads
