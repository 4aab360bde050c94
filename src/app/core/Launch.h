// The command line shared by the two programs: `skerrit`, which runs headless itself and hands
// the window and the screenshot mode to `skerrit-window`, so that a headless run never loads
// the desktop libraries; and `skerrit-window`, which runs every mode itself.
#pragma once
#include "app/core/Cli.h"

namespace Corvala::Skerrit::App {

// Parses the arguments and runs the mode they ask for; `window` runs the window and the
// screenshot mode. Returns the process exit code.
int RunCommandLine(int argc, char** argv, int (*window)(const CliOptions&, char** argv));

// Replaces this process with the window program, found beside this one (or, installed, in
// ../libexec/skerrit/), with the same arguments. Returns only when there is none to run.
void ExecWindowProgram(char** argv);

}  // namespace Corvala::Skerrit::App
