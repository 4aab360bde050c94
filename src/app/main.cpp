// skerrit: the game window, the headless runner and the screenshot mode.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/Cli.h"
#include "app/core/HeadlessRun.h"
#include "app/core/Version.h"
#include "engine/store/StorageBackend.h"
#include "engine/store/Utf8.h"

#ifdef SKERRIT_HAVE_SDL
#include "app/sdl/GameApp.h"
#endif

using namespace Corvala::Skerrit::App;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "skerrit: %s\n", error.c_str());
        return 2;
    }
    // A folder the saves cannot go to is a bad flag, found before any frame is played.
    const bool plays = options->mode != CliOptions::Mode::Help && options->mode != CliOptions::Mode::Version;
    if (std::string why; plays && !options->storeDir.empty() && !Corvala::Engine::CheckStorageFolder(options->storeDir, why)) {
        std::fprintf(stderr, "skerrit: bad --store value '%s': %s\n",
                     Corvala::Engine::PrintableLine(options->storeDir, 120).c_str(),
                     Corvala::Engine::PrintableLine(why, 300).c_str());
        return 2;
    }
    switch (options->mode) {
        case CliOptions::Mode::Help: std::fputs(HelpText().c_str(), stdout); return 0;
        case CliOptions::Mode::Version: std::printf("skerrit %s\n", Version()); return 0;
        case CliOptions::Mode::Headless: return RunHeadless(*options);
        case CliOptions::Mode::Screenshot:
        case CliOptions::Mode::Play:
#ifdef SKERRIT_HAVE_SDL
            return RunGameApp(*options);
#else
            std::fprintf(stderr, "skerrit: built without a window; use --headless\n");
            return RunHeadless(*options);
#endif
    }
    return 0;
}
