// The mask shop through the headless command, the way a player reaches it: die, open the
// shop, tap a mask at the rect the final snapshot gives; the next launch wears it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/core/Cli.h"
#include "app/core/HeadlessRun.h"
#include "game/scene/ShopScene.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::TempDir;
using nlohmann::json;

namespace {

class ShopRun : public testing::Test {
protected:
    TempDir dir;
    std::string store = (dir.Path() / "store").string();

    // The final snapshot of a headless run; `withStore` keeps the saves in `store`.
    json Final(std::vector<std::string> taps, int frames, bool withStore) {
        const auto trace = dir.Path() / "trace.jsonl";
        std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--trace", trace.string()};
        if (withStore) args.insert(args.end(), {"--store", store});
        for (auto& t : taps) args.insert(args.end(), {"--tap", t});
        std::string error;
        auto options = ParseCommandLine(args, error);
        EXPECT_TRUE(options) << error;
        EXPECT_EQ(RunHeadless(*options), 0);
        std::ifstream in(trace);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        return json::parse(last)["final"];
    }

    // A tap in `frame` on the middle of the n-th (from 0) item of the snapshot's ui list
    // with that name.
    static std::string TapOn(const json& final, const std::string& name, int n, int frame) {
        for (const auto& item : final["ui"]) {
            if (item["name"] != name || n-- > 0) continue;
            const auto& r = item["rect"];
            return std::to_string(frame) + ":" + std::to_string(r[0].get<double>() + r[2].get<double>() / 2) + "," +
                   std::to_string(r[1].get<double>() + r[3].get<double>() / 2);
        }
        ADD_FAILURE() << "no " << name << " " << n;
        return "";
    }

    // The label under the n-th button of that name.
    static std::string LabelOf(const json& final, const std::string& name, int n) {
        const auto& ui = final["ui"];
        for (size_t i = 0; i + 1 < ui.size(); ++i)
            if (ui[i]["name"] == name && n-- == 0) return ui[i + 1].value("text", "");
        return "";
    }
};

TEST_F(ShopRun, SixHundredDiamondsBuyTheSecondMaskWhichTheNextLaunchWears) {
    std::filesystem::create_directories(store);
    std::ofstream(std::filesystem::path(store) / "settings.json")
        << R"({"format": "skerrit-settings", "version": 1, "values": {"DIAMOND": 600}})";
    const auto& second = Corvala::Skerrit::MaskOffers().at(1);

    // One hop, then the wall; the game-over screen is up well before frame 400.
    const json over = Final({"20:left"}, 400, false);
    const std::string openShop = TapOn(over, "ButtonMask", 0, 400);
    const json shop = Final({"20:left", openShop}, 480, false);
    EXPECT_EQ(LabelOf(shop, "ButtonSelect", 1), "UNLOCK " + std::to_string(second.price));
    const std::string buy = TapOn(shop, "ButtonSelect", 1, 480);  // the second icon, right of the centre

    const json bought = Final({"20:left", openShop, buy}, 500, true);
    EXPECT_EQ(LabelOf(bought, "ButtonSelect", 1), "SELECT");
    EXPECT_EQ(bought["diamonds"], 600 - second.price);
    EXPECT_EQ(bought["store"]["MASK"], 1);
    EXPECT_EQ(bought["mask"], 0) << "the choice is worn from the next scene on";

    const json next = Final({}, 2, true);
    EXPECT_EQ(next["mask"], 1);
    EXPECT_EQ(next["store"][second.key], 1);
    EXPECT_EQ(next["diamonds"], 600 - second.price);
}

}  // namespace
