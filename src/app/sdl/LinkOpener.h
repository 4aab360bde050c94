// Links handed to the desktop's own opener.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Corvala::Skerrit::App {

// Hands an address (already checked by App::OpenableAddress) to xdg-open as one argument: no
// shell is involved. The opener is waited for off the main thread, so none is left a zombie
// however many links are opened. False (with a warning) when there is no opener.
bool OpenWithDesktop(const std::string& url);

// What the check below needs of the process, read on the thread that makes it: another thread
// may change the environment (SDL and the display search set variables), so the check itself
// reads only this copy.
struct OpenerCheck {
    std::string url;
    bool xdgOpen = false;          // xdg-open is on the PATH
    std::string xdgMime;           // its full path, or "" when not on the PATH
    std::vector<std::string> env;  // the environment, as xdg-mime is to be given it
};
OpenerCheck PrepareOpenerCheck(const std::string& url);

// The desktop can open `url`: xdg-open is on the PATH and, for a software centre's entry
// (appstream:), the desktop names a program for that scheme (`xdg-mime query default`), since
// xdg-open would otherwise hand the entry to a browser, which shows nothing. Runs xdg-mime and
// waits for it (a tenth of a second): call it once, off the frames.
bool DesktopCanOpen(const OpenerCheck& check);
inline bool DesktopCanOpen(const std::string& url) { return DesktopCanOpen(PrepareOpenerCheck(url)); }

// What the last launch's check found, in a note beside the saves ("" reads as none): a launch
// that has one need not wait for xdg-mime before its first frame. The check still runs, and
// the note is written again when it finds otherwise; nothing when the note cannot be read.
std::optional<bool> ReadOpenerNote(const std::string& path);
void WriteOpenerNote(const std::string& path, bool opens);

}  // namespace Corvala::Skerrit::App
