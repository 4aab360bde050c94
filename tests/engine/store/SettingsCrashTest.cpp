// A writer process killed with SIGKILL at random moments, again and again: each time the
// settings file must load cleanly and hold the values of the last flush it reported, or of the
// one after it (that flush may have completed just before the kill, with its report not sent).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/TempDir.h"

using namespace Corvala::Engine;
namespace fs = std::filesystem;

namespace {

// The values of flush number n; a longish text makes the write take a while.
std::string TextFor(int n) { return std::string(8000, char('a' + n % 26)) + "#" + std::to_string(n); }
int ScoreFor(int n) { return n * 7; }

// Child: continue the count from the file, flush after every step, report each flush number.
[[noreturn]] void RunWriter(const fs::path& dir, int reportFd) {
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
#endif
    Log::SetEcho(false);
    SettingsStore store(std::make_unique<FileStorage>(dir), "test-settings");
    if (!store.Load()) ::_exit(3);
    int n = store.ReadInt("COUNTER", 0);
    for (int steps = 0; steps < 100000; ++steps) {
        ++n;
        store.WriteInt("COUNTER", n);
        store.WriteInt("SCORE", ScoreFor(n));
        store.WriteInt("LIFE", -n);
        store.WriteText("TEXT", TextFor(n));
        store.WriteText("BACKGROUND_COLOR", n % 2 ? "AAAAgD8AAIA/AACAPwAAgD8=" : "AAAAAAAAAAAAAAAAAAAAAAAA");
        if (!store.Flush()) ::_exit(4);
        if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(5);
    }
    ::_exit(0);
}

int CountFiles(const fs::path& dir, const std::string& infix) {
    int count = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(infix) != std::string::npos) ++count;
    return count;
}

}  // namespace

TEST(SettingsCrash, KilledWriterLeavesTheOldOrTheNewFile) {
    Corvala::Testing::TempDir tmp;
    const fs::path dir = tmp.Path() / "game";
    std::mt19937 rng(20261222);  // deterministic kill delays
    std::uniform_int_distribution<int> delayUs(0, 4000);
    const int kRounds = 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);

    int previous = 0;  // COUNTER found at the last check (0: no file yet)
    int rounds = 0, unreported = 0, killedMidWrite = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunWriter(dir, fds[1]);
        }
        ::close(fds[1]);

        // Let it get into its flush loop, then kill it a few milliseconds later.
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 5000);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        std::vector<int> reports;
        int n = 0;
        while (::read(fds[0], &n, sizeof n) == sizeof n) reports.push_back(n);
        ::close(fds[0]);
        ASSERT_EQ(ready, 1) << "the writer reported nothing within 5 s";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status << " (3: damaged load, 4: flush failed)";
        ASSERT_FALSE(reports.empty());
        if (CountFiles(dir, ".tmp-") > 0) ++killedMidWrite;

        LogCapture log;
        SettingsStore store(std::make_unique<FileStorage>(dir), "test-settings");
        EXPECT_TRUE(store.Load()) << "round " << rounds;
        for (auto& line : log.Lines()) ADD_FAILURE() << "round " << rounds << ": " << line.text;

        const int last = reports.back();
        EXPECT_EQ(reports.front(), previous + 1);
        const int counter = store.ReadInt("COUNTER", -1);
        EXPECT_TRUE(counter == last || counter == last + 1)
            << "round " << rounds << ": file holds flush " << counter << ", last reported " << last;
        if (counter == last + 1) ++unreported;
        EXPECT_EQ(store.ReadInt("SCORE"), ScoreFor(counter));
        EXPECT_EQ(store.ReadInt("LIFE"), -counter);
        EXPECT_EQ(store.ReadText("TEXT"), TextFor(counter));
        EXPECT_EQ(store.ReadText("BACKGROUND_COLOR").size(), 24u);
        EXPECT_EQ(store.Entries().size(), 5u);
        EXPECT_EQ(CountFiles(dir, ".damaged-"), 0);
        EXPECT_EQ(CountFiles(dir, ".tmp-"), 0) << "the load removes the killed writer's temp file";
        if (::testing::Test::HasFailure()) break;
        previous = counter;
    }
    EXPECT_GE(rounds, 20);
    std::printf("[settings crash] %d kills, %d with a temp file left, %d with an unreported flush, %d flushes\n",
                rounds, killedMidWrite, unreported, previous);
}
