#include "app/sdl/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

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
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace Corvala::Skerrit::App
