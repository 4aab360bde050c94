// Where the window keeps its replays: replays/ by the saves, written whole, with what a killed
// writer left there cleared at the start; a copy of the game that keeps its saves in memory
// (another copy holds the folder) keeps its replays in memory too.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/core/ReplayKeeper.h"
#include "app/core/World.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/TempDir.h"

using namespace Corvala::Skerrit::App;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;
namespace Engine = Corvala::Engine;

namespace {

WorldOptions On(const fs::path& saves) {
    WorldOptions o;
    o.storage = std::make_unique<Engine::FileStorage>(saves);
    return o;
}

}  // namespace

TEST(ReplayKeeper, ASecondCopyOnTheSameSavesKeepsItsReplaysInMemory) {
    Engine::Log::SetEcho(false);
    TempDir dir;
    const fs::path saves = dir.Path() / "saves";
    World first(On(saves));
    first.store().WriteInt("SCORE_BEST", 3);
    ASSERT_TRUE(first.store().Flush());
    const auto firstFolder = ReplayFolderFor(first, saves.string());
    ASSERT_TRUE(firstFolder);
    EXPECT_EQ(*firstFolder, saves / "replays");

    World second(On(saves));  // the folder's lock is the first one's
    EXPECT_TRUE(second.store().KeepsToMemory());
    EXPECT_FALSE(ReplayFolderFor(second, saves.string()));
    World inMemory{WorldOptions{}};
    EXPECT_FALSE(ReplayFolderFor(inMemory, std::nullopt));
}

TEST(ReplayKeeper, TheStartClearsWhatAKilledWriterLeftAndAFailureSaysWhatFailed) {
    Engine::Log::SetEcho(false);
    TempDir dir;
    const fs::path replays = dir.Path() / "replays";
    fs::create_directories(replays);
    // pids no process has; this one's own temp stays, as does anything else.
    for (const char* name : {"best.skr.tmp-999999999", "last.skr.tmp-999999998-1", "last.skr"})
        WriteFile(replays / name, "x");
    const std::string mine = "best.skr.tmp-" + std::to_string(::getpid());
    WriteFile(replays / mine, "x");
    RemoveStaleReplayTemps(replays);
    EXPECT_FALSE(fs::exists(replays / "best.skr.tmp-999999999"));
    EXPECT_FALSE(fs::exists(replays / "last.skr.tmp-999999998-1"));
    EXPECT_TRUE(fs::exists(replays / "last.skr"));
    EXPECT_TRUE(fs::exists(replays / mine));

    KeepReplayFile(replays, "best", ReplayFileHeader());
    EXPECT_FALSE(ReadFile(replays / "best.skr").empty());

    // A folder that cannot be made: the line says so, not that a file inside it is missing.
    WriteFile(dir.Path() / "plain", "a file where the folder would go");
    std::vector<std::string> lines;
    const int sink = Engine::Log::AddSink([&](Engine::LogLevel, std::string_view t) { lines.emplace_back(t); });
    KeepReplayFile(dir.Path() / "plain" / "replays", "last", ReplayFileHeader());
    Engine::Log::RemoveSink(sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot create directory"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("tmp-"), std::string::npos) << lines[0];
}
