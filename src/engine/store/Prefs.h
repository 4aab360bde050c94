// The settings store that game code uses, through static calls. With no store bound, a
// process-wide in-memory store stands in, so nothing fails; Bind(nullptr) unbinds and replaces
// that stand-in with a fresh empty one. Main thread only.
#pragma once
#include <string>

namespace Corvala::Engine {

class SettingsStore;

class Prefs {
public:
    static void Bind(SettingsStore* store);
    static bool IsBound();
    static SettingsStore& Bound();  // the bound store, else the stand-in

    static int ReadInt(const std::string& key, int def = 0);
    static void WriteInt(const std::string& key, int value);
    static std::string ReadText(const std::string& key, const std::string& def = "");
    static void WriteText(const std::string& key, std::string value);
    static bool Has(const std::string& key);
    static bool Flush();
};

}  // namespace Corvala::Engine
