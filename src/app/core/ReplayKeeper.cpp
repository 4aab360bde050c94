/*
 * Keeps a player's last and best runs as files of one scene each. The keeper hooks itself into a
 * recorder's two handlers, still calling those it found there, and passes finished files to keep_
 * under the names last and best. best_ and bestInScene_ carry a new record from the frame that set
 * it to the end of its scene.
 */
#include "app/core/ReplayKeeper.h"

#include "app/core/World.h"
#include "engine/core/Log.h"
#include "engine/store/AtomicFile.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

namespace {
const std::string kBestKey = "SCORE_BEST";
const char* const kKept[] = {"last", "best"};
}  // namespace

void KeepReplayFile(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& file) {
    std::string error;
    if (Engine::CreateFolders(dir, error)) {
        const std::vector<uint8_t> packed = DeflateReplay(file);
        // An empty result means that packing failed or the build has no zlib, and the plain bytes
        // are kept, which ParseReplay reads as well.
        const std::vector<uint8_t>& kept = packed.empty() ? file : packed;
        const std::string_view bytes(reinterpret_cast<const char*>(kept.data()), kept.size());
        if (Engine::WriteFileAtomically(dir / (name + ".skr"), bytes, error)) return;
    }
    // A failure is only logged, so play goes on without the file.
    Engine::Log::Warning("replays: cannot keep the " + name + " run (" + Engine::EscapedLine(error, 500) + ")");
}

void RemoveStaleReplayTemps(const std::filesystem::path& dir) {
    for (const char* name : kKept) Engine::RemoveStaleTempFiles(dir / (std::string(name) + ".skr"));
}

std::optional<std::filesystem::path> ReplayFolderFor(World& world, const std::optional<std::string>& savesFolder) {
    if (!savesFolder || world.store().KeepsToMemory()) return std::nullopt;
    return std::filesystem::path(*savesFolder) / "replays";
}

ReplayKeeper::ReplayKeeper(World& world, ReplayRecorder& recorder, Keep keep)
    : world_(world), recorder_(recorder), keep_(std::move(keep)) {
    // Starts from the stored best, so that only a score above it counts as new.
    best_ = world_.store().ReadInt(kBestKey);
    previousEnded_ = std::move(recorder_.sceneEnded);
    // Both handlers hold this, so the keeper has to live as long as the recorder may call them.
    recorder_.sceneEnded = [this](const std::vector<uint8_t>& block) { SceneEnded(block); };
    previousRecorded_ = std::move(recorder_.frameRecorded);
    recorder_.frameRecorded = [this] { FrameRecorded(); };
}

void ReplayKeeper::FrameRecorded() {
    if (previousRecorded_) previousRecorded_();
    // A new best is kept at once, so a run cut short by a kill keeps it; the whole scene
    // replaces it when the scene ends.
    const int best = world_.store().ReadInt(kBestKey);
    // A score that only equals the best keeps the older run.
    if (best <= best_) return;
    best_ = best;
    bestInScene_ = true;
    keep_("best", recorder_.SceneSoFar());
}

void ReplayKeeper::KeepNow() {
    std::vector<uint8_t> file = recorder_.SceneSoFar();
    if (!file.empty()) keep_("last", file);
}

void ReplayKeeper::SceneEnded(const std::vector<uint8_t>& block) {
    if (previousEnded_) previousEnded_(block);
    std::vector<uint8_t> file = ReplayFileHeader();
    // The block is a scene alone, and the header in front makes it a file of its own.
    file.insert(file.end(), block.begin(), block.end());
    keep_("last", file);
    if (bestInScene_) keep_("best", file);
    // Cleared only after the whole scene is kept, so the next scene replaces the best only with a
    // new record.
    bestInScene_ = false;
}

}  // namespace Corvala::Skerrit::App
