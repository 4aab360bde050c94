/*
 * Starts the desktop's helper programs for links and keeps a note of whether they can open one.
 * Opening a link spawns xdg-open and returns at once. The check has two steps: the first gathers
 * the PATH lookups and a copy of the environment on the calling thread, the second works from that
 * copy alone and may block on xdg-mime, so it can run on another thread. The note holds one word,
 * read at one launch and replaced when the finding differs.
 */
#include "app/sdl/LinkOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "app/core/ReplacingFile.h"
#include "engine/core/Log.h"

extern char** environ;

namespace Corvala::Skerrit::App {

bool OpenWithDesktop(const std::string& url) {
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Engine::Log::Warning("OpenLink: no desktop opener (xdg-open) found");
        return false;
    }
    // xdg-open may take its time (it can wait for the browser): reap it on a thread of its own.
    std::thread([pid] {
        // A signal can interrupt the wait before the child has ended, so it is tried again; any
        // other error ends it.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

namespace {

// The full path of `name` in the PATH's folders, or "" where none holds it.
std::string OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty entry means the current folder: "/usr/bin::/bin" looks in /usr/bin, then ".",
        // then /bin.
        if (dir.empty()) dir = ".";
        std::string file = dir + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

// What xdg-mime names as the program for a scheme ("" for none, or when it cannot run).
std::string SchemeHandler(const OpenerCheck& check, const std::string& scheme) {
    int out[2];
    // Close-on-exec keeps programs spawned by other threads from inheriting the write end, which
    // would hold off the end of file awaited below.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string type = "x-scheme-handler/" + scheme;
    const char* argv[] = {"xdg-mime", "query", "default", type.c_str(), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : check.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid;
    // An empty path is tested first, so pid is set whenever `started` is true.
    const bool started = !check.xdgMime.empty() && posix_spawn(&pid, check.xdgMime.c_str(), &actions, nullptr,
                                                               const_cast<char* const*>(argv), envp.data()) == 0;
    // The parent's copy of the write end has to be closed before the reading starts, or the pipe
    // would never report its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; started && (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        // The size is tested before appending, so the text can reach 4096 + 512 = 4608 bytes
        // before the loop gives up.
        if (n < 0 || text.size() > 4096) break;
        text.append(buf, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    if (started)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

OpenerCheck PrepareOpenerCheck(const std::string& url) {
    OpenerCheck c;
    c.url = url;
    c.xdgOpen = !OnPath("xdg-open").empty();
    c.xdgMime = OnPath("xdg-mime");
    for (char** e = environ; e && *e; ++e) c.env.emplace_back(*e);
    return c;
}

bool DesktopCanOpen(const OpenerCheck& check) {
    if (!check.xdgOpen) return false;
    // Matches the prefix only: an https address is answered here, without running xdg-mime.
    if (check.url.rfind("appstream:", 0) != 0) return true;
    return !SchemeHandler(check, "appstream").empty();
}

std::optional<bool> ReadOpenerNote(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    if (line == "opens") return true;
    if (line == "none") return false;
    return std::nullopt;
}

void WriteOpenerNote(const std::string& path, bool opens) {
    // An absent or unreadable note is nullopt, which equals neither true nor false, so it is
    // written; a note that already agrees is left alone.
    if (path.empty() || ReadOpenerNote(path) == opens) return;
    // Only a hint: a note that cannot be written costs the next launch the wait.
    ReplacingFile file;
    std::string why;
    if (!file.Open(path, why)) return;
    std::fputs(opens ? "opens\n" : "none\n", file.file());
    file.Commit(why);
}

}  // namespace Corvala::Skerrit::App
