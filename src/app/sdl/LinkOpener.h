// Links handed to the desktop's own opener.
#pragma once
#include <string>

namespace Corvala::Skerrit::App {

// Hands an address (already checked by App::OpenableAddress) to xdg-open as one argument: no
// shell is involved. The opener is waited for off the main thread, so none is left a zombie
// however many links are opened. False (with a warning) when there is no opener.
bool OpenWithDesktop(const std::string& url);

// The desktop can open `url`: xdg-open is on the PATH and, for a software centre's entry
// (appstream:), the desktop names a program for that scheme (`xdg-mime query default`), since
// xdg-open would otherwise hand the entry to a browser, which shows nothing. Runs xdg-mime and
// waits for it (a tenth of a second): call it once, off the frames.
bool DesktopCanOpen(const std::string& url);

}  // namespace Corvala::Skerrit::App
