// Every system call of a load and a save failing in turn, with each error it can report, on
// the synchronous store and on the window's writer thread. After each: the last good state is
// on disk whole, no value the player had is lost, the next start loads it, and the failure
// was told in exactly one line (or changed nothing at all).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/ThreadedStorage.h"
#include "support/FaultyFileSystem.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::FaultyFileSystem;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

namespace {

const std::string kFormat = "test-settings";

// What the player had, and what this run adds.
const SettingsValues kBefore = {{"SCORE_BEST", 347}, {"DIAMOND", 12}, {"BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8="}};
const SettingsValues kAfter = {
    {"SCORE_BEST", 347}, {"DIAMOND", 13}, {"SCORE", 180}, {"BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8="}};
// The same run started on the defaults.
const SettingsValues kFromDefaults = {{"DIAMOND", 1}, {"SCORE", 180}};

std::string Document(const SettingsValues& values) {
    std::string text, error;
    EXPECT_TRUE(SerializeSettings(values, kFormat, text, error)) << error;
    return text;
}

struct Scenario {
    const char* name;
    fs::path folder;  // under the test's folder
    // What is on disk before the start: main file and last good copy (nullopt: none).
    std::optional<std::string> main, lastGood;
};

const std::string kDamaged = "{\"format\": \"test-settings\", \"vers";

const Scenario kScenarios[] = {
    {"a good save", "store", Document(kBefore), Document(kBefore)},
    {"a damaged save and its last good copy", "store", kDamaged, Document(kBefore)},
    {"a fresh machine", "data/game/store", std::nullopt, std::nullopt},
};

// The two files as they stand.
struct Disk {
    std::optional<std::string> main, lastGood;
    bool operator==(const Disk&) const = default;
};

Disk Look(const fs::path& dir) {
    Disk d;
    if (fs::exists(dir / "settings.json")) d.main = ReadFile(dir / "settings.json");
    if (fs::exists(dir / "settings.json.last-good")) d.lastGood = ReadFile(dir / "settings.json.last-good");
    return d;
}

struct Outcome {
    std::size_t callsBeforeHealing = 0;
    Disk failing;                    // the disk while the failure is fresh (the writer thread done)
    Disk end;                        // after the failure cleared, the store flushed and the game quit
    std::vector<std::string> lines;  // every line but "works again"
    int worksAgain = 0;
    bool savedAfterHealing = false;
    SettingsValues played;  // the store's values at the end
};

// The start, the player's changes and a flush (on the thread, a second one that does not wait,
// as the game flushes on), then the failures clear and the store flushes until it has saved,
// and the game quits.
Outcome Play(bool writerThread, FaultyFileSystem& files, const fs::path& dir) {
    Outcome out;
    LogCapture log;
    {
        auto file = std::make_unique<FileStorage>(dir, "settings.json", files);
        ThreadedStorage* thread = nullptr;
        std::unique_ptr<IStorageBackend> backend = std::move(file);
        if (writerThread) {
            auto t = std::make_unique<ThreadedStorage>(std::move(backend));
            thread = t.get();
            backend = std::move(t);
        }
        SettingsStore store(std::move(backend), kFormat);
        store.Load();
        store.WriteInt("DIAMOND", store.ReadInt("DIAMOND") + 1);
        store.WriteInt("SCORE", 180);
        store.Flush();
        std::string error;
        if (thread) {
            store.Flush();
            thread->Wait(error);
        }
        out.failing = Look(dir);

        out.callsBeforeHealing = files.Calls().size();
        files.Heal();
        for (int tries = 0; tries < 5 && !out.savedAfterHealing; ++tries) {
            out.savedAfterHealing = store.Flush();
            if (thread) out.savedAfterHealing = thread->Wait(error) && out.savedAfterHealing;
        }
        out.played = store.Entries();
    }
    out.end = Look(dir);
    for (const auto& l : log.Lines()) {
        if (l.level == LogLevel::Info && l.text.find("works again") != std::string::npos)
            ++out.worksAgain;
        else
            out.lines.push_back(l.text);
    }
    return out;
}

void Prepare(const Scenario& s, const fs::path& dir) {
    if (!s.main && !s.lastGood) return;
    fs::create_directories(dir);
    if (s.main) WriteFile(dir / "settings.json", *s.main);
    if (s.lastGood) WriteFile(dir / "settings.json.last-good", *s.lastGood);
}

struct Counts {
    long injected = 0, survived = 0, valuesLost = 0;
};

void RunTable(bool writerThread, Counts& counts) {
    for (const Scenario& s : kScenarios) {
        // The clean run: its calls, and the disk it leaves.
        std::vector<FaultyFileSystem::Call> calls;
        Outcome clean;
        {
            TempDir tmp;
            const fs::path dir = tmp.Path() / s.folder;
            Prepare(s, dir);
            FaultyFileSystem files;
            clean = Play(writerThread, files, dir);
            calls = files.Calls();
            const std::string saved = Document(s.lastGood ? kAfter : kFromDefaults);
            ASSERT_EQ(clean.end.main, saved) << s.name;
            ASSERT_EQ(clean.end.lastGood, saved) << s.name;
        }
        const SettingsValues after = s.lastGood ? kAfter : kFromDefaults;
        // The calls of the start and the save (the quit only lets go of the folder's lock).
        for (std::size_t i = 0; i < clean.callsBeforeHealing; ++i) {
            for (int err : FaultyFileSystem::Errors(calls[i].op)) {
                const std::string what =
                    std::string(s.name) + ": call " + std::to_string(i) + ", " + FaultyFileSystem::Name(calls[i].op) +
                    " " + fs::path(calls[i].path).filename().string() + ", fails with " + std::strerror(err);
                SCOPED_TRACE(what);
                const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
                const int partsBefore = result->total_part_count();
                TempDir tmp;
                const fs::path dir = tmp.Path() / s.folder;
                Prepare(s, dir);
                FaultyFileSystem files;
                files.FailCall(long(i), err);
                const Outcome o = Play(writerThread, files, dir);
                EXPECT_EQ(files.Injected(), 1);
                counts.injected += files.Injected();

                // The last good state is on disk whole: each file is what it was or the new text.
                for (const auto& [now, was] :
                     {std::pair{o.failing.main, s.main}, std::pair{o.failing.lastGood, s.lastGood}})
                    if (now) {
                        EXPECT_TRUE(now == was || *now == Document(after)) << now->substr(0, 80);
                    }
                // The player keeps every value: saved once the disk works, or, when the start
                // could not read the file or set it aside, left on disk as it was while this
                // run plays on the defaults in memory.
                if (o.savedAfterHealing) {
                    EXPECT_EQ(o.played, after);
                    EXPECT_EQ(o.end, clean.end);
                } else {
                    EXPECT_EQ(o.played, kFromDefaults);
                    // A run in memory writes nothing; a damaged file may have been set aside.
                    const bool asideWhole = !o.end.main && ReadFile(dir / "settings.json.damaged-1") == s.main;
                    EXPECT_TRUE(o.end.main == s.main || asideWhole);
                    EXPECT_EQ(o.end.lastGood, s.lastGood);
                }
                // One line more than the clean run (or one in place of its line), or a failure
                // that changed nothing.
                EXPECT_LE(o.lines.size(), clean.lines.size() + 1);
                if (o.lines == clean.lines) {
                    EXPECT_TRUE(o.savedAfterHealing);
                    EXPECT_EQ(o.failing, clean.failing) << "a failure no line tells of must change nothing";
                }
                EXPECT_LE(o.worksAgain, 1);

                // The next start loads it.
                {
                    LogCapture log;
                    SettingsStore next(std::make_unique<FileStorage>(dir), kFormat);
                    const SettingsValues expected = o.savedAfterHealing ? after
                                                    : s.lastGood        ? kBefore
                                                                        : SettingsValues{};
                    EXPECT_EQ(next.Entries(), expected);
                    const bool leftDamaged = !o.savedAfterHealing && s.main == kDamaged;
                    EXPECT_EQ(log.Lines().size(), leftDamaged ? 1u : 0u);
                    if (next.Entries() != expected) ++counts.valuesLost;
                }
                if (result->total_part_count() == partsBefore) ++counts.survived;
            }
        }
    }
}

// The table on one store, with the counts the run reports.
void RunAndCount(bool onWriterThread, const char* what) {
    Log::SetEcho(false);
    Counts counts;
    RunTable(onWriterThread, counts);
    Log::SetEcho(true);
    std::printf("%s: %ld calls injected, %ld failures survived, %ld values lost\n", what, counts.injected,
                counts.survived, counts.valuesLost);
    EXPECT_EQ(counts.valuesLost, 0);
    EXPECT_EQ(counts.survived, counts.injected);
}

}  // namespace

TEST(SaveFaults, EveryCallOfALoadAndASaveFailingInTurn) { RunAndCount(false, "synchronous store"); }

TEST(SaveFaults, TheSameOnTheWindowsWriterThread) { RunAndCount(true, "writer thread"); }
