#include "app/core/Launch.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/AppIdentity.h"
#include "app/core/HeadlessRun.h"
#include "app/core/Version.h"
#include "engine/store/StorageBackend.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

int RunCommandLine(int argc, char** argv, int (*window)(const CliOptions&, char** argv)) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "skerrit: %s\n", error.c_str());
        return 2;
    }
    // A folder the saves cannot go to is a bad flag, found before any frame is played.
    const bool plays = options->mode != CliOptions::Mode::Help && options->mode != CliOptions::Mode::Version;
    if (std::string why; plays && !options->storeDir.empty() && !Engine::CheckStorageFolder(options->storeDir, why)) {
        std::fprintf(stderr, "skerrit: bad --store value '%s': %s\n",
                     Engine::EscapedLine(options->storeDir, 120).c_str(), Engine::EscapedLine(why, 300).c_str());
        return 2;
    }
    // Nothing a run writes may land on the player's saves or kept replays, wherever they are.
    if (plays) {
        const std::string saves = Engine::DefaultDataDirectory(kAppName).value_or("");
        if (std::string why = RefusedOutput(*options, saves); !why.empty()) {
            std::fprintf(stderr, "skerrit: %s\n", why.c_str());
            return 2;
        }
    }
    switch (options->mode) {
        case CliOptions::Mode::Help: std::fputs(HelpText().c_str(), stdout); return 0;
        case CliOptions::Mode::Version: std::printf("skerrit %s\n", Version()); return 0;
        case CliOptions::Mode::Headless: return RunHeadless(*options);
        case CliOptions::Mode::Screenshot:
        case CliOptions::Mode::Play: return window(*options, argv);
    }
    return 0;
}

void ExecWindowProgram(char** argv) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link gives the real location of the running file, even when it was started through PATH
    // or a symbolic link.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const fs::path dir = self.parent_path();
    for (const fs::path& candidate : {dir / "skerrit-window", dir / ".." / "libexec" / "skerrit" / "skerrit-window"}) {
        const std::string path = candidate.string();
        if (::access(path.c_str(), X_OK) != 0) continue;
        // A successful exec discards this process's memory, and any buffered output with it.
        std::fflush(nullptr);
        ::execv(path.c_str(), argv);  // argv[0] stays the name the player typed
        return;                       // there, but it would not start
    }
}

}  // namespace Corvala::Skerrit::App
