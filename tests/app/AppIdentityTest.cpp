// Players' saves stay where and as they were: the data folder's name and the settings file's
// format tag come from the app, and a save in the form players already have loads and is
// written back in that form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/core/AppIdentity.h"
#include "app/core/Cli.h"
#include "app/core/HeadlessRun.h"
#include "engine/store/StorageBackend.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

TEST(AppIdentity, DataFolderIsNamedForTheGame) {
    std::optional<std::string> old;
    // The value is copied into a string because the setenv below may invalidate getenv's pointer;
    // an empty optional means the variable was unset, which differs from set but empty.
    if (const char* v = std::getenv("XDG_DATA_HOME")) old = v;
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    const auto dir = Corvala::Engine::DefaultDataDirectory(kAppName);
    if (old)
        ::setenv("XDG_DATA_HOME", old->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    // Checked only after the environment is restored, so later tests in this process see it
    // unchanged; a missing directory becomes "" and fails the comparison.
    EXPECT_EQ(dir.value_or(""), "/data/xdg/skerrit");
}

TEST(AppIdentity, ASaveInTodaysFormLoadsAndIsWrittenBackTheSame) {
    TempDir tmp;
    const fs::path store = tmp.Path() / "store", trace = tmp.Path() / "t.jsonl";
    fs::create_directory(store);
    // Stops just after the opening of "values", so the same text serves as the start of the input
    // and as the prefix expected after the run, whatever keys are added.
    const std::string header = "{\n  \"format\": \"skerrit-settings\",\n  \"version\": 1,\n  \"values\": {\n";
    WriteFile(store / "settings.json", header + "    \"KEPT\": 41\n  }\n}\n");

    std::string error;
    auto o = ParseCommandLine({"--headless", "--store", store.string(), "--frames", "400", "--tap", "10:left", "--tap",
                               "30:left", "--trace", trace.string()},
                              error);
    ASSERT_TRUE(o.has_value()) << error;
    ASSERT_EQ(RunHeadless(*o), 0);

    std::istringstream lines(ReadFile(trace));
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    // Only the last trace line is parsed, as it holds the "final" object; an empty trace leaves an
    // empty string, and parse throws, failing the test.
    auto final = nlohmann::json::parse(last)["final"];
    EXPECT_EQ(final["store"]["KEPT"], 41) << "the save was read";

    EXPECT_FALSE(fs::exists(store / "settings.json.damaged-1"));
    const std::string saved = ReadFile(store / "settings.json");
    // With a start position of 0, rfind can match only at the very beginning, so this is a
    // starts-with check.
    EXPECT_EQ(saved.rfind(header, 0), 0u) << saved;
    // The newline and four spaces pin the indentation; what follows 41 is left open, since another
    // key may come after it.
    EXPECT_NE(saved.find("\n    \"KEPT\": 41"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"SCORE\""), std::string::npos) << "the run saved its score: " << saved;
}
