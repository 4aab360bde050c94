// skerrit-window: the game window and the screenshot mode (skerrit hands them here), and every
// other mode as skerrit runs it.
#include "app/core/Launch.h"
#include "app/sdl/GameApp.h"

using namespace Corvala::Skerrit::App;

int main(int argc, char** argv) {
    return RunCommandLine(argc, argv, [](const CliOptions& options, char**) { return RunGameApp(options); });
}
