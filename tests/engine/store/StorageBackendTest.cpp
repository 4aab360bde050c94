// The file backend's care of its folder (temp files of killed writers, damaged files kept) and
// the default data folder.
#include "engine/store/StorageBackend.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

TEST(FileStorage, SetAsideNeverOverwritesAnEarlierOne) {
    TempDir tmp;
    WriteFile(tmp.Path() / "settings.json.damaged-1", "first");
    WriteFile(tmp.Path() / "settings.json.damaged-2", "second");
    WriteFile(tmp.Path() / "settings.json", "third");
    FileStorage storage(tmp.Path());
    std::string info;
    storage.SetAside(info);
    EXPECT_EQ(info, "set aside as " + (tmp.Path() / "settings.json.damaged-3").string());
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-1"), "first");
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-2"), "second");
    EXPECT_EQ(ReadFile(tmp.Path() / "settings.json.damaged-3"), "third");
    EXPECT_FALSE(fs::exists(tmp.Path() / "settings.json"));
    // Nothing left to set aside.
    storage.SetAside(info);
    EXPECT_EQ(info, "");
}

TEST(FileStorage, TempFilesOfKilledWritersAreRemoved) {
    TempDir tmp;
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const fs::path stale = tmp.Path() / ("settings.json.tmp-" + std::to_string(dead));
    const fs::path mine = tmp.Path() / ("settings.json.tmp-" + std::to_string(::getpid()));
    const fs::path other = tmp.Path() / "settings.json.tmp-notapid";
    for (auto& p : {stale, mine, other}) WriteFile(p, "partial");
    WriteFile(tmp.Path() / "settings.json", "whole");
    FileStorage storage(tmp.Path());
    std::string error;
    EXPECT_EQ(storage.Load(error), std::optional<std::string>("whole"));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
}

namespace {
// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};
}  // namespace

TEST(DefaultDataDirectory, FollowsXdgThenHomeThenTheWorkingDirectory) {
    {
        EnvVar xdg("XDG_DATA_HOME", "/data/xdg");
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(DefaultDataDirectory("some-game"), "/data/xdg/some-game");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(DefaultDataDirectory("some-game"), "/home/someone/.local/share/some-game");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", "relative/is/ignored");
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(DefaultDataDirectory("some-game"), "/home/someone/.local/share/some-game");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", "");
        EnvVar home("HOME", nullptr);
        EXPECT_EQ(DefaultDataDirectory("some-game"), "some-game");
    }
}

TEST(DefaultDataDirectory, AppNameIsOneFolder) {
    EnvVar home("HOME", "/home/someone");
    const std::vector<std::string> bad = {"", ".", "..", "a/b", "/abs", "../up", std::string("a\0b", 3)};
    for (const std::string& name : bad)
        EXPECT_THROW(DefaultDataDirectory(name), std::invalid_argument) << name;
    EXPECT_NO_THROW(DefaultDataDirectory("..game"));
}
