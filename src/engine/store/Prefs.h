// The settings store that game code uses, through static calls: the running runtime's
// store. A runtime that was given none gets an empty one in memory on first use, so nothing
// fails and nothing is shared between runtimes. Main thread only.
#pragma once
#include <string>

namespace Corvala::Engine {

class SettingsStore;

class Prefs {
public:
    static SettingsStore& Store();

    static int ReadInt(const std::string& key, int def = 0);
    static void WriteInt(const std::string& key, int value);
    static std::string ReadText(const std::string& key, const std::string& def = "");
    static void WriteText(const std::string& key, std::string_view value);
    static bool Has(const std::string& key);
    static bool Flush();
};

}  // namespace Corvala::Engine
