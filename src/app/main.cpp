// skerrit: the headless runner itself; the game window and the screenshot mode are handed to
// skerrit-window, so that a headless run loads no desktop library.
#include <cstdio>

#include "app/core/HeadlessRun.h"
#include "app/core/Launch.h"

using namespace Corvala::Skerrit::App;

namespace {

int HandOff(const CliOptions& options, char** argv) {
    ExecWindowProgram(argv);
    std::fprintf(stderr, "skerrit: built without a window; use --headless\n");
    return RunHeadless(options);
}

}  // namespace

int main(int argc, char** argv) { return RunCommandLine(argc, argv, HandOff); }
