// Keeps two replays of a recorded world: the last scene played ("last") and the scene that set
// the current best score ("best"). Each is a whole replay file handed to `keep` with its name;
// the host stores it (the window in its data folder, the page in local storage).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Replay.h"

namespace Corvala::Skerrit::App {

// The window's kept replays, in `dir` (replays/ beside the saves): each written whole or not at
// all, as the saves are, packed. A failure is one warning line saying what failed.
void KeepReplayFile(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& file);
// Removes what writers killed mid-write left there ("NAME.skr.tmp-PID"), as the saves' start does.
void RemoveStaleReplayTemps(const std::filesystem::path& dir);
// Where a world's replays are kept: replays/ in its saves' folder, or nothing when its saves
// stay in memory (no folder, or another copy of the game saves there).
std::optional<std::filesystem::path> ReplayFolderFor(World& world, const std::optional<std::string>& savesFolder);

class ReplayKeeper {
public:
    using Keep = std::function<void(const std::string& name, const std::vector<uint8_t>& file)>;

    // Chains the recorder's hooks; make it before the game is loaded.
    ReplayKeeper(World& world, ReplayRecorder& recorder, Keep keep);
    ReplayKeeper(const ReplayKeeper&) = delete;
    ReplayKeeper& operator=(const ReplayKeeper&) = delete;

    // Keeps the scene in progress as the last one now (a page that may not come back).
    void KeepNow();

private:
    void FrameRecorded();
    void SceneEnded(const std::vector<uint8_t>& block);

    World& world_;
    ReplayRecorder& recorder_;
    Keep keep_;
    std::function<void(const std::vector<uint8_t>&)> previousEnded_;
    std::function<void()> previousRecorded_;
    int best_ = 0;
    bool bestInScene_ = false;
};

}  // namespace Corvala::Skerrit::App
