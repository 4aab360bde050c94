// What an unlucky machine does to a save: a read that fails once, a damaged file, a file
// that cannot be set aside, two copies of the game on one folder, a folder made on a fresh
// machine. None of them may cost the player a value they had.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/FaultyFileSystem.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::FaultyFileSystem;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;
using Op = FaultyFileSystem::Op;

namespace {

const std::string kFormat = "test-settings";
const std::string kGood =
    "{\n  \"format\": \"test-settings\",\n  \"version\": 1,\n  \"values\": {\n    \"DIAMOND\": 40,\n"
    "    \"SCORE_BEST\": 347\n  }\n}\n";

std::vector<std::string> Lines(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& l : log.Lines()) out.push_back(l.text);
    return out;
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

int Count(const fs::path& dir, const std::string& part) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += Has(e.path().filename().string(), part);
    return n;
}

// The next start, on a disk that works: what it loads, and that it says nothing.
SettingsValues NextStart(const fs::path& dir) {
    LogCapture log;
    SettingsStore store(std::make_unique<FileStorage>(dir), kFormat);
    EXPECT_TRUE(store.Load()) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    return store.Entries();
}

const SettingsValues kGoodValues = {{"DIAMOND", 40}, {"SCORE_BEST", 347}};

}  // namespace

// A good file that one read fails on is not damaged: it stays where it is, the run goes on
// in memory, and nothing is written over it.
TEST(SaveSafety, AReadThatFailsLeavesTheFileAndRunsInMemory) {
    struct Case {
        Op op;
        int err;
    };
    for (const Case c : {Case{Op::Read, EIO}, Case{Op::Open, EMFILE}, Case{Op::Open, EACCES}, Case{Op::Stat, EIO}}) {
        SCOPED_TRACE(std::string(FaultyFileSystem::Name(c.op)) + " " + std::strerror(c.err));
        TempDir tmp;
        WriteFile(tmp.Path() / "settings.json", kGood);
        FaultyFileSystem files;
        files.FailFirst(c.op, "/settings.json", c.err);
        LogCapture log;
        {
            SettingsStore store(std::make_unique<FileStorage>(tmp.Path(), "settings.json", files), kFormat);
            EXPECT_FALSE(store.Load());
            EXPECT_EQ(store.ReadInt("SCORE_BEST"), 0) << "the defaults, in memory";
            store.WriteInt("SCORE_BEST", 180);
            EXPECT_FALSE(store.Flush());
        }
        const auto lines = Lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Has(lines[0], "cannot read")) << lines[0];
        EXPECT_TRUE(Has(lines[0], "running on defaults in memory")) << lines[0];
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), kGood);
        EXPECT_EQ(Count(tmp.Path(), "damaged"), 0);
        EXPECT_EQ(NextStart(tmp.Path()), kGoodValues);
    }
}

// Every flush that works leaves a last good copy beside the file; a damaged file is set
// aside and that copy loaded instead.
TEST(SaveSafety, ADamagedFileGivesWayToItsLastGoodCopy) {
    {
        TempDir tmp;
        SettingsStore store(std::make_unique<FileStorage>(tmp.Path()), kFormat);
        store.WriteInt("DIAMOND", 40);
        store.WriteInt("SCORE_BEST", 347);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.last-good"), kGood);
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), kGood);
    }
    struct Case {
        const char* name;
        std::function<std::string(std::string)> spoil;
    };
    const Case cases[] = {
        {"a bad disk block", [](std::string t) { return t.replace(20, 16, std::string(16, '\0')); }},
        {"a half-synced copy", [](std::string t) { return t.substr(0, t.size() / 2); }},
        {"emptied", [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        WriteFile(tmp.Path() / "settings.json", c.spoil(kGood));
        WriteFile(tmp.Path() / "settings.json.last-good", kGood);
        LogCapture log;
        {
            SettingsStore store(std::make_unique<FileStorage>(tmp.Path()), kFormat);
            EXPECT_FALSE(store.Load());
            EXPECT_EQ(store.Entries(), kGoodValues);
            EXPECT_TRUE(store.Dirty()) << "the next flush puts the file back";
            EXPECT_TRUE(store.Flush());
        }
        const auto lines = Lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Has(lines[0], "set aside as")) << lines[0];
        EXPECT_TRUE(Has(lines[0], "loaded its last good copy")) << lines[0];
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-1"), c.spoil(kGood));
        EXPECT_EQ(NextStart(tmp.Path()), kGoodValues);
    }
}

// A damaged file that cannot be set aside is never written over: the run goes on in memory.
TEST(SaveSafety, WhatCannotBeSetAsideIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&, FaultyFileSystem&)> prepare;
        const char* why;
    };
    const Case cases[] = {
        {"the rename fails",
         [](const fs::path&, FaultyFileSystem& f) { f.FailFirst(Op::Rename, "/settings.json", EIO); },
         "could not set it aside (Input/output error)"},
        {"every name is taken",
         [](const fs::path& dir, FaultyFileSystem&) { WriteFile(dir / "settings.json.damaged-99999", "old"); },
         "could not set it aside (too many damaged files)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string damaged = "{\"format\": \"test-settings\", \"vers";
        WriteFile(tmp.Path() / "settings.json", damaged);
        FaultyFileSystem files;
        c.prepare(tmp.Path(), files);
        LogCapture log;
        {
            SettingsStore store(std::make_unique<FileStorage>(tmp.Path(), "settings.json", files), kFormat);
            store.WriteInt("SCORE", 3);
            EXPECT_FALSE(store.Flush());
        }
        const auto lines = Lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Has(lines[0], c.why)) << lines[0];
        EXPECT_TRUE(Has(lines[0], "running on defaults in memory")) << lines[0];
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), damaged);
    }
}

TEST(SaveSafety, OnlyTheFiveNewestDamagedCopiesAreKept) {
    TempDir tmp;
    for (int n = 1; n <= 7; ++n)
        WriteFile(tmp.Path() / ("settings.json.damaged-" + std::to_string(n)), std::to_string(n));
    WriteFile(tmp.Path() / "settings.json", "not json");
    SettingsStore store(std::make_unique<FileStorage>(tmp.Path()), kFormat);
    store.Load();
    std::vector<int> kept;
    for (int n = 1; n <= 9; ++n)
        if (fs::exists(tmp.Path() / ("settings.json.damaged-" + std::to_string(n)))) kept.push_back(n);
    EXPECT_EQ(kept, (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-8"), "not json");
}

// Two copies of the game on one data folder: the first saves, the second keeps its saves in
// memory and says so once.
TEST(SaveSafety, ASecondCopyOfTheGameKeepsItsSavesInMemory) {
    TempDir tmp;
    WriteFile(tmp.Path() / "settings.json", kGood);
    SettingsStore first(std::make_unique<FileStorage>(tmp.Path()), kFormat);
    EXPECT_TRUE(first.Load());
    LogCapture log;
    {
        SettingsStore second(std::make_unique<FileStorage>(tmp.Path()), kFormat);
        EXPECT_EQ(second.ReadInt("SCORE_BEST"), 347) << "it plays on what the first saved";
        for (int i = 0; i < 3; ++i) {
            second.WriteInt("SCORE_BEST", 1 + i);
            EXPECT_FALSE(second.Flush());
        }
    }
    const auto lines = Lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "another copy of the game")) << lines[0];
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), kGood);
    first.WriteInt("SCORE_BEST", 400);
    EXPECT_TRUE(first.Flush());
}

// On a fresh machine the store makes its folders; each is synced into the folder holding it,
// as the file is into its own.
TEST(SaveSafety, EveryFolderTheStoreMakesIsSyncedIntoItsParent) {
    TempDir tmp;
    const fs::path dir = tmp.Path() / "home" / "share" / "game";
    FaultyFileSystem files;
    {
        SettingsStore store(std::make_unique<FileStorage>(dir, "settings.json", files), kFormat);
        store.WriteInt("SCORE", 1);
        ASSERT_TRUE(store.Flush());
    }
    const auto calls = files.Calls();
    for (const fs::path& made : {tmp.Path() / "home", tmp.Path() / "home" / "share", dir}) {
        SCOPED_TRACE(made.string());
        std::size_t mkdir = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == Op::MakeFolder && calls[i].path == made.string()) mkdir = i;
        ASSERT_LT(mkdir, calls.size()) << "made";
        bool synced = false;
        for (std::size_t i = mkdir + 1; i < calls.size(); ++i)
            synced = synced || (calls[i].op == Op::Sync && calls[i].path == made.parent_path().string());
        EXPECT_TRUE(synced) << "its parent synced after";
    }
}
