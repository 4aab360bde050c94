// The file backend's care of its folder (temp files of killed writers, damaged files kept) and
// the default data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StorageBackend.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

// Numbers 1 and 2 are taken, so the damaged file must land on 3. With no gap in the sequence, the
// test does not settle whether the lowest free number or the one after the highest is chosen.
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
    // The string still holds the message of the first call, so an empty result shows that the call
    // resets it even when it moves nothing.
    EXPECT_EQ(info, "");
}

TEST(FileStorage, TempFilesOfKilledWritersAreRemoved) {
    TempDir tmp;
    // A child that exits at once yields a pid that was real and now has no process. It must be
    // reaped first, since an unreaped child still counts as existing. The child leaves by _exit so
    // that it does not flush the parent's buffers or run its exit handlers.
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const fs::path stale = tmp.Path() / ("settings.json.tmp-" + std::to_string(dead));
    // Here the pid is followed by a further suffix, so the owner has to be read from the part
    // before the second dash.
    const fs::path staleRenamed = tmp.Path() / ("settings.json.tmp-" + std::to_string(dead) + "-3");
    // This process is alive, so its temp file could belong to a save in progress and has to stay.
    const fs::path mine = tmp.Path() / ("settings.json.tmp-" + std::to_string(::getpid()));
    // No pid can be read from this name, so nothing shows that its writer is dead and it is kept.
    const fs::path other = tmp.Path() / "settings.json.tmp-notapid";
    for (auto& p : {stale, staleRenamed, mine, other}) WriteFile(p, "partial");
    WriteFile(tmp.Path() / "settings.json", "whole");
    FileStorage storage(tmp.Path());
    const LoadResult r = storage.Load();
    EXPECT_EQ(r.found, LoadResult::Found::Text);
    EXPECT_EQ(r.text, "whole");
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleRenamed));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
}

// Something other than a regular file under the settings name: the start must neither block
// nor read it, and it is set aside like a damaged file.
TEST(FileStorage, OnlyARegularFileIsRead) {
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros leave the enclosing function with a plain return;
        // inside these lambdas that ends only the lambda, not the test.
        std::function<void(const fs::path&)> make;
    };
    // Opening a fifo for reading normally waits for a writer, and /dev/zero never reaches an end.
    // The two links show that the type of the target counts, not just that of the entry itself.
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"link to a fifo",
         [](const fs::path& p) {
             const fs::path fifo = p.parent_path() / "elsewhere";
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             fs::create_symlink(fifo, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        c.make(tmp.Path() / "settings.json");
        // In a child, so that a load that blocks fails the test instead of hanging it.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Assertion failures recorded in a child never reach the parent, so each check has its own
        // exit code. Leaving by _exit also skips destructors, so the child's copy of tmp cannot
        // touch the folder that the parent reads afterwards.
        if (pid == 0) {
            Log::SetEcho(false);
            LogCapture log;
            SettingsStore store(std::make_unique<FileStorage>(tmp.Path()), "test-settings");
            if (store.Load()) ::_exit(10);
            if (log.Lines().size() != 1) ::_exit(11);
            if (log.Lines()[0].text.find("not a regular file") == std::string::npos) ::_exit(12);
            if (log.Lines()[0].text.find("set aside as") == std::string::npos) ::_exit(13);
            // symlink_status looks at the entry itself, so even a link with a missing target would
            // count as still holding the name.
            if (fs::exists(fs::symlink_status(tmp.Path() / "settings.json"))) ::_exit(14);
            store.WriteInt("SCORE", 1);
            ::_exit(store.Flush() ? 0 : 15);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // With WNOHANG, waitpid returns 0 while the child is still running, so this polls every 5
        // ms until it ends or 10 seconds have passed. After a kill the child is still reaped, so
        // no zombie is left behind.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "the load blocked";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The exit code means something only if the child exited by itself; death by a signal
        // stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: loaded clean, 11: not one line, 12/13: wrong line, "
                                             "14: not set aside, 15: cannot save";
        EXPECT_NE(ReadFile(tmp.Path() / "settings.json").find("\"SCORE\": 1"), std::string::npos)
            << "a good file takes the name again";
    }
}

// Whatever already holds the temp file's name is never written through.
TEST(FileStorage, SaveMakesItsTempFileFresh) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& temp, const fs::path& elsewhere)> plant;
    };
    const Case cases[] = {
        {"link to a file elsewhere",
         [](const fs::path& temp, const fs::path& elsewhere) {
             WriteFile(elsewhere, "precious");
             fs::create_symlink(elsewhere, temp);
         }},
        {"dangling link", [](const fs::path& temp, const fs::path& elsewhere) { fs::create_symlink(elsewhere, temp); }},
        {"left-over file", [](const fs::path& temp, const fs::path&) { WriteFile(temp, "left over"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp, other;
        // The temp name contains the pid of the saving process, which is this one, so the test can
        // occupy it before Save runs.
        const fs::path temp = tmp.Path() / ("settings.json.tmp-" + std::to_string(::getpid()));
        const fs::path elsewhere = other.Path() / "target";
        c.plant(temp, elsewhere);
        // True only for the first case. For the dangling link it is false, and the later
        // comparison then proves that Save did not create the target through the link.
        const bool hadTarget = fs::exists(elsewhere);
        FileStorage storage(tmp.Path());
        std::string error;
        ASSERT_TRUE(storage.Save("new text", error)) << error;
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), "new text");
        // lstat does not follow links, so a planted link moved onto the settings name would show
        // up as a link rather than a regular file.
        struct stat st {};
        ASSERT_EQ(::lstat((tmp.Path() / "settings.json").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(fs::exists(elsewhere), hadTarget);
        if (hadTarget) {
            EXPECT_EQ(ReadFile(elsewhere), "precious");
        }
        // A plain exists would follow the dangling link and report false although the link is
        // still there.
        EXPECT_TRUE(fs::exists(fs::symlink_status(temp))) << "what was planted is left alone";
        // A second save goes as well, and leaves no temp file of its own.
        ASSERT_TRUE(storage.Save("newer", error)) << error;
        EXPECT_EQ(ReadFile(tmp.Path() / "settings.json"), "newer");
        // The planted entry accounts for the one expected match; a temp file left by either save
        // would make it 2.
        int temps = 0;
        for (auto& e : fs::directory_iterator(tmp.Path()))
            temps += e.path().filename().string().find(".tmp-") != std::string::npos;
        EXPECT_EQ(temps, 1);
    }
}

namespace {
// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. A null value means unset, which differs from an empty string.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    // Empty means the variable was not set, so the destructor removes it instead of restoring an
    // empty value.
    std::optional<std::string> old_;
};
}  // namespace

// Never a folder relative to wherever the game was started: with no absolute home anywhere
// the saves stay in memory.
TEST(DefaultDataDirectory, FollowsXdgThenHomeThenTheAccountsHome) {
    struct Case {
        const char *xdg, *home;
        std::optional<std::string> account;
        std::optional<std::string> dir;
    };
    const std::optional<std::string> none;
    // The app name goes directly under the XDG folder, but under .local/share for a home. An empty
    // or relative candidate is skipped rather than resolved: "relative/home" with account
    // "/home/account" gives "/home/account/.local/share/some-game", and with no account it gives
    // nothing.
    const Case cases[] = {
        {"/data/xdg", "/home/someone", "/home/account", "/data/xdg/some-game"},
        {nullptr, "/home/someone", "/home/account", "/home/someone/.local/share/some-game"},
        {"relative/is/ignored", "/home/someone", none, "/home/someone/.local/share/some-game"},
        {"", nullptr, "/home/account", "/home/account/.local/share/some-game"},
        {nullptr, "", "/home/account", "/home/account/.local/share/some-game"},
        {nullptr, "relative/home", "/home/account", "/home/account/.local/share/some-game"},
        {nullptr, nullptr, none, none},
        {nullptr, "relative/home", none, none},
        {nullptr, nullptr, "", none},
        {nullptr, nullptr, "relative", none},
    };
    for (const Case& c : cases) {
        // Null pointers are replaced by text first, since building a std::string from null is
        // undefined.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)") + " " +
                     c.account.value_or("(none)"));
        EXPECT_EQ(DataDirectoryFor("some-game", c.xdg, c.home, c.account), c.dir);
    }
    // The real lookup: an unset HOME falls back to this account's home, which is absolute.
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    const auto dir = DefaultDataDirectory("some-game");
    // No result is accepted too, as the account running the tests may have no usable home; any
    // folder that is returned must be absolute.
    if (dir) {
        EXPECT_EQ(dir->front(), '/');
    }
}

TEST(DefaultDataDirectory, AppNameIsOneFolder) {
    EnvVar home("HOME", "/home/someone");
    // The explicit length keeps the NUL inside the last name; without it the string would end
    // there and become the harmless "a".
    const std::vector<std::string> bad = {"", ".", "..", "a/b", "/abs", "../up", std::string("a\0b", 3)};
    for (const std::string& name : bad) EXPECT_THROW(DefaultDataDirectory(name), std::invalid_argument) << name;
    // Only the exact names "." and ".." are refused for their dots, so a name that merely begins
    // with them passes.
    EXPECT_NO_THROW(DefaultDataDirectory("..game"));
}
