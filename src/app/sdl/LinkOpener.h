// Links handed to the desktop's own opener.
#pragma once
#include <string>

namespace Corvala::Skerrit::App {

// Hands an address (already checked to be http or https) to xdg-open as one argument: no
// shell is involved. The opener is waited for off the main thread, so none is left a zombie
// however many links are opened. False (with a warning) when there is no opener.
bool OpenWithDesktop(const std::string& url);

}  // namespace Corvala::Skerrit::App
