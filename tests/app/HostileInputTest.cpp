// What a flag, a script or a full disk can do to the executable: every bad value is one line
// and exit 2 before any work, a failure while writing is exit 1, and nothing hangs, eats
// memory or leaves a broken file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/PngFile.h"
#include "support/TempDir.h"

#ifdef SKERRIT_HAVE_SDL
#include "app/sdl/LinkOpener.h"
#endif

using namespace Corvala::Skerrit::App;
using Corvala::Testing::ReadFile;
using Corvala::Testing::TempDir;
using Corvala::Testing::WriteFile;
namespace fs = std::filesystem;

namespace {

struct RunResult {
    int code = -1;
    std::string out, err;
    std::vector<std::string> errLines;
};

// The executable under a time limit, so that a hang fails the test instead of stopping it.
RunResult RunBinary(const std::string& args, const fs::path& dir, const std::string& shellBefore = "") {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command = shellBefore + "timeout 60 " + std::string(SKERRIT_BINARY) + " " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) r.errLines.push_back(line);
    return r;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

TEST(HostileInput, EachBadFlagIsOneLineAndTheRightExitCode) {
    struct Case {
        const char* args;  // {dir} is a fresh folder with the fixtures below
        int code;
        const char* stderrHas;  // the one line on stderr, or nullptr for none
        const char* stdoutHas = nullptr;
    };
    const Case cases[] = {
        {"--headless --script /dev/zero", 2, "cannot read tap script /dev/zero (not a regular file)"},
        {"--headless --script {dir}/folder", 2, "(not a regular file)"},
        {"--headless --script {dir}/fifo", 2, "(not a regular file)"},
        {"--headless --script {dir}/big.txt", 2, "(file too large"},
        {"--screenshot {dir}/x.png --size 16384x16384", 2, "bad --size value '16384x16384'"},
        {"--screenshot {dir}/x.png --size 8193x100", 2, "bad --size value"},
        {"--screenshot {dir}/x.png --size 0x0", 2, "bad --size value"},
        {"--headless --tap 700:left --frames 10", 2, "a tap in frame 700 comes after the last frame (10)"},
        {"--headless --tap 601:right", 2, "comes after the last frame (600)"},
        {"--headless --tap 5:nan,nan", 2, "bad --tap value '5:nan,nan'"},
        {"--headless --tap 5:inf,0", 2, "bad --tap value '5:inf,0'"},
        {"--headless --tap 5:10,-inf", 2, "bad --tap value"},
        {"--headless --script {dir}/nan.txt", 2, "nan.txt:1: expected"},
        {"--headless --bot-seed 3", 2, "--bot-seed goes with --bot"},
        // A trace or a picture never goes where the saves live.
        {"--headless --frames 2 --store {dir}/save --trace {dir}/save/settings.json", 2,
         "it is inside the --store folder"},
        {"--headless --frames 2 --store {dir}/save/ --trace {dir}/save/../save/t.jsonl", 2,
         "inside the --store folder"},
        {"--screenshot {dir}/save/x.png --store {dir}/save", 2, "bad --screenshot value"},
        // A folder the saves cannot go to, found before the first frame.
        {"--headless --frames 2 --store {dir}/plain", 2, "bad --store value"},
        {"--headless --frames 2 --store /proc/self", 2, "bad --store value '/proc/self'"},
        {"--headless --frames 2 --store {dir}/{long}", 2, "bad --store value"},
        {"--screenshot {dir}/x.png --store {dir}/plain/store", 2, "bad --store value"},
        {"--store --headless", 2, "--store needs a value"},
        {"--headless --trace --bot", 2, "--trace needs a value"},
        {"--screenshot --bot", 2, "--screenshot needs a value"},
        {"--headless --bot --bot-seed x", 2, "bad --bot-seed value 'x'"},
        {"--headless --frames 10 --trace /dev/full", 1, "cannot write the trace to /dev/full"},
        {"--screenshot {dir}/folder", 2, "bad --screenshot value"},
        {"--screenshot {dir}/missing/x.png", 2, "cannot create a file there"},
        {"--screenshot {dir}/plain/x.png", 2, "cannot create a file there"},
        // A damaged save file is set aside with one line, and that line is in the trace too.
        {"--headless --frames 2 --store {dir}/damaged --trace -", 0, nullptr, "set aside as"},
        // A store folder that cannot be made is refused before the run (saves that fail during
        // a run say so once: the store's own tests).
        {"--headless --bot --frames 3000 --store {dir}/plain/store", 2, "bad --store value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        fs::create_directory(dir.Path() / "folder");
        ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
        WriteFile(dir.Path() / "big.txt", std::string(2 << 20, '#'));
        WriteFile(dir.Path() / "nan.txt", "5 nan 3\n");
        WriteFile(dir.Path() / "plain", "a plain file, no folder");
        fs::create_directory(dir.Path() / "damaged");
        WriteFile(dir.Path() / "damaged" / "settings.json", "{\"format\": \"skerrit-settings\", \"version\": 1, \"val");
        fs::create_directory(dir.Path() / "save");
        const std::string save =
            "{\n  \"format\": \"skerrit-settings\",\n  \"version\": 1,\n  \"values\": {\n    \"SCORE_BEST\": 347\n  "
            "}\n}\n";
        WriteFile(dir.Path() / "save" / "settings.json", save);
        std::string longPath;
        while (longPath.size() < 100000) longPath += "folder-of-a-long-path/";
        const RunResult r =
            RunBinary(Replace(Replace(c.args, "{long}", longPath), "{dir}", dir.Path().string()), dir.Path());
        EXPECT_EQ(ReadFile(dir.Path() / "save" / "settings.json"), save);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.stderrHas) {
            EXPECT_EQ(r.errLines.size(), 1u) << r.err;
            if (!r.errLines.empty()) {
                EXPECT_NE(r.errLines[0].find(c.stderrHas), std::string::npos) << r.errLines[0];
            }
        } else {
            EXPECT_EQ(r.err, "");
        }
        if (c.stdoutHas) {
            EXPECT_NE(r.out.find(c.stdoutHas), std::string::npos) << r.out.substr(0, 400);
        }
        if (c.code == 2) {
            EXPECT_FALSE(fs::exists(dir.Path() / "x.png"));
        }
    }
}

// The disk fills while the trace is written: the trace that was there stays whole, and the
// run says it failed.
namespace {

// Every file under dir, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path());
    return files;
}

}  // namespace

// A trace, a picture or a recording never lands on the player's saves or kept replays, in the
// default data folder as in a --store one, nor on the replay being played, however the path
// is spelled: files are compared, not names. Each is refused with one line before any frame.
TEST(HostileInput, NothingARunWritesLandsOnTheSavesOrTheReplayPlayed) {
    struct Case {
        const char* args;  // {data} is XDG_DATA_HOME (the saves in {data}/skerrit), {dir} a folder beside
        const char* says;
    };
    const Case cases[] = {
        {"--headless --frames 2 --trace {data}/skerrit/settings.json", "inside the saves' folder"},
        {"--headless --frames 2 --record {data}/skerrit/settings.json.last-good", "inside the saves' folder"},
        {"--headless --frames 2 --trace {data}/skerrit/replays/best.skr", "inside the saves' folder"},
        {"--screenshot {data}/skerrit/replays/x.png", "inside the saves' folder"},
        {"--headless --frames 2 --trace {dir}/to-saves/t.jsonl", "inside the saves' folder"},  // a link to the folder
        {"--headless --frames 2 --record {dir}/hard.json", "inside the saves' folder"},  // a second name of a save
        {"--headless --frames 2 --record {dir}/dangling", "inside the saves' folder"},  // a link to a save not made yet
        {"--headless --frames 2 --store {dir}/store --trace {dir}/to-store/x", "inside the --store folder"},
        {"--headless --replay {dir}/run.skr --record {dir}/./run.skr", "would overwrite the replay being played"},
        {"--headless --replay run.skr --record {dir}/run.skr", "would overwrite the replay being played"},
        {"--headless --replay {dir}/run.skr --record {dir}/run-link.skr", "would overwrite the replay being played"},
        {"--headless --replay {dir}/run.skr --record {dir}/run-hard.skr", "would overwrite the replay being played"},
    };
    TempDir dir;
    const fs::path data = dir.Path() / "data", saves = data / "skerrit", beside = dir.Path() / "beside";
    fs::create_directories(saves / "replays");
    fs::create_directories(beside / "store");
    const std::string save =
        "{\n  \"format\": \"skerrit-settings\",\n  \"version\": 1,\n  \"values\": {\n    \"SCORE_BEST\": 9\n  }\n}\n";
    WriteFile(saves / "settings.json", save);
    WriteFile(saves / "settings.json.last-good", save);
    WriteFile(saves / "replays" / "best.skr", "kept");
    fs::create_directory_symlink(saves, beside / "to-saves");
    fs::create_directory_symlink(beside / "store", beside / "to-store");
    fs::create_hard_link(saves / "settings.json", beside / "hard.json");
    fs::create_symlink(saves / "settings.json.damaged-7", beside / "dangling");
    ASSERT_EQ(
        RunBinary("--headless --frames 30 --tap 5:left --record " + (beside / "run.skr").string(), dir.Path()).code, 0);
    fs::create_symlink(beside / "run.skr", beside / "run-link.skr");
    fs::create_hard_link(beside / "run.skr", beside / "run-hard.skr");
    const auto savesBefore = FilesUnder(saves);
    const std::string replay = ReadFile(beside / "run.skr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string args = Replace(Replace(c.args, "{data}", data.string()), "{dir}", beside.string());
        const RunResult r =
            RunBinary(args, dir.Path(), "cd '" + beside.string() + "' && XDG_DATA_HOME='" + data.string() + "' ");
        EXPECT_EQ(r.code, 2) << r.err;
        ASSERT_EQ(r.errLines.size(), 1u) << r.err;
        EXPECT_NE(r.errLines[0].find(c.says), std::string::npos) << r.errLines[0];
        EXPECT_EQ(FilesUnder(saves), savesBefore);
        EXPECT_EQ(ReadFile(beside / "run.skr"), replay);
    }
    // Beside the saves, and a replay recorded again under another name, are fine.
    const RunResult ok = RunBinary("--headless --replay run.skr --record again.skr --trace t.jsonl", dir.Path(),
                                   "cd '" + beside.string() + "' && XDG_DATA_HOME='" + data.string() + "' ");
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ReadFile(beside / "again.skr"), replay);
}

// What a line says about a run is what happened: a replay's own seed, a path with control
// characters shown escaped rather than sent to the terminal.
TEST(HostileInput, LinesSayWhatHappenedWithPathsEscaped) {
    TempDir dir;
    const std::string rec = (dir.Path() / "seed7.skr").string();
    ASSERT_EQ(RunBinary("--headless --seed 7 --frames 20 --record " + rec, dir.Path()).code, 0);
    const RunResult played = RunBinary("--headless --replay " + rec, dir.Path());
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_NE(played.out.find("seed 7"), std::string::npos) << played.out;

    const RunResult bad = RunBinary("--headless --frames 2 --trace \"$(printf '/no/\\033[2Jx\\ny')\"", dir.Path());
    EXPECT_EQ(bad.code, 1);
    ASSERT_EQ(bad.errLines.size(), 1u) << bad.err;
    EXPECT_NE(bad.errLines[0].find("/no/\\x1b[2Jx\\ny"), std::string::npos) << bad.errLines[0];
    EXPECT_EQ(bad.err.find('\x1b'), std::string::npos);
    const RunResult missing = RunBinary("--headless --replay \"$(printf '/no/\\033]0;x\\a.skr')\"", dir.Path());
    EXPECT_EQ(missing.code, 2);
    ASSERT_EQ(missing.errLines.size(), 1u) << missing.err;
    EXPECT_NE(missing.errLines[0].find("/no/\\x1b]0;x\\x07.skr"), std::string::npos) << missing.errLines[0];
}

TEST(HostileInput, ATraceThatCannotBeFinishedLeavesTheOldOne) {
    TempDir dir;
    const fs::path trace = dir.Path() / "t.jsonl";
    WriteFile(trace, "the trace of an earlier run\n");
    // Files may not grow past 8 KB, as on a disk with 8 KB free; a 600-frame trace is larger.
    const RunResult r =
        RunBinary("--headless --trace '" + trace.string() + "'", dir.Path(), "trap '' XFSZ; ulimit -f 8; ");
    EXPECT_EQ(r.code, 1) << r.err;
    ASSERT_EQ(r.errLines.size(), 1u) << r.err;
    EXPECT_NE(r.errLines[0].find("cannot write the trace to"), std::string::npos) << r.errLines[0];
    EXPECT_EQ(ReadFile(trace), "the trace of an earlier run\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3)
        << "the trace, stdout.txt and stderr.txt: no temp file left behind";
}

// The disk fills while the picture is written: the file that was there stays whole.
TEST(HostileInput, AFullDiskLeavesTheOldScreenshot) {
    TempDir dir;
    const fs::path png = dir.Path() / "shot.png";
    Corvala::Engine::Image small;
    small.width = small.height = 4;
    small.rgba.assign(4 * 4 * 4, 200);
    ASSERT_TRUE(WritePngFile(png.string(), small));
    const std::string before = ReadFile(png);

    Corvala::Engine::Image big;
    big.width = big.height = 512;
    big.rgba.resize(size_t(512) * 512 * 4);
    for (size_t i = 0; i < big.rgba.size(); ++i) big.rgba[i] = uint8_t(i * 2654435761u >> 13);  // hard to squeeze
    // In a child whose files may not grow past 4 KB: the same as a disk with 4 KB free.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        ::_exit(WritePngFile(png.string(), big, &why) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write must fail";
    EXPECT_EQ(ReadFile(png), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
        << "no temp file left behind";
}

#ifdef SKERRIT_HAVE_SDL
// Every link opened leaves no zombie behind.
TEST(HostileInput, TheLinkOpenerIsReaped) {
    TempDir dir;
    const fs::path opener = dir.Path() / "xdg-open";
    WriteFile(opener, "#!/bin/sh\necho $$ >> \"" + (dir.Path() / "pids").string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(OpenWithDesktop("https://example.com/" + std::to_string(i)));
    ::setenv("PATH", oldPath.c_str(), 1);

    std::vector<pid_t> pids;
    for (int tries = 0; tries < 500 && pids.size() < 5; ++tries) {
        ::usleep(10000);
        pids.clear();
        std::istringstream in(ReadFile(dir.Path() / "pids"));
        for (pid_t p; in >> p;) pids.push_back(p);
    }
    ASSERT_EQ(pids.size(), 5u);
    for (pid_t p : pids) {
        // Gone from the process table (a zombie would stay listed until the game exits).
        bool gone = false;
        for (int tries = 0; tries < 500 && !gone; ++tries) {
            gone = !fs::exists("/proc/" + std::to_string(p));
            if (!gone) ::usleep(10000);
        }
        EXPECT_TRUE(gone) << "pid " << p << " was not reaped";
    }
}
#endif

#ifdef SKERRIT_HAVE_SDL
// The window's command without a display: one line saying what happens instead, then what the
// run came to on stdout. The game's own info lines (an ad loaded) are not for this screen.
TEST(HostileInput, WithoutADisplayTheStandInRunSaysWhatItReached) {
    TempDir dir;
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
    const RunResult demo = RunBinary("", dir.Path(), noDisplay);
    EXPECT_EQ(demo.code, 0) << demo.err;
    ASSERT_EQ(demo.errLines.size(), 1u) << demo.err;
    EXPECT_NE(demo.errLines[0].find("no display found"), std::string::npos) << demo.errLines[0];
    EXPECT_NE(demo.errLines[0].find("headless demo"), std::string::npos) << demo.errLines[0];
    EXPECT_TRUE(std::regex_match(demo.out, std::regex("headless demo: 5 taps in 300 frames \\(seed 1\\), "
                                                      "(the run ended at [0-9]+ points|[0-9]+ points so far)\n")))
        << demo.out;

    const std::string replay = (dir.Path() / "run.skr").string();
    ASSERT_EQ(RunBinary("--headless --bot --seed 3 --frames 600 --record " + replay, dir.Path()).code, 0);
    const RunResult played = RunBinary("--replay " + replay, dir.Path(), noDisplay);
    EXPECT_EQ(played.code, 0) << played.err;
    ASSERT_EQ(played.errLines.size(), 1u) << played.err;
    EXPECT_NE(played.errLines[0].find("playing the replay headless"), std::string::npos) << played.errLines[0];
    EXPECT_EQ(played.errLines[0].find("demo"), std::string::npos) << played.errLines[0];
    EXPECT_TRUE(std::regex_match(played.out, std::regex("replay played headless: 600 frames, .*points.*\n")))
        << played.out;
}
#endif
