/*
 * Looks up the current runtime's store anew at each static call and forwards to it, so a switch of
 * runtime takes effect at the next call.
 */
#include "engine/store/Prefs.h"

#include <memory>
#include <utility>

#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"

namespace Corvala::Engine {

namespace {
// The stand-in lives in memory only, so its tag is never written anywhere.
constexpr const char* kStandInFormat = "stand-in-settings";
}  // namespace

SettingsStore& Prefs::Store() {
    Runtime& rt = Runtime::Current();
    if (auto* s = rt.Find<SettingsStore>()) return *s;
    // Installed rather than returned as a temporary: that is what lets a later ReadInt see what
    // WriteInt stored here.
    return rt.Install<SettingsStore>(std::make_unique<MemoryStorage>(), kStandInFormat);
}

int Prefs::ReadInt(const std::string& key, int def) { return Store().ReadInt(key, def); }
void Prefs::WriteInt(const std::string& key, int value) { Store().WriteInt(key, value); }
std::string Prefs::ReadText(const std::string& key, const std::string& def) { return Store().ReadText(key, def); }
// Throws SettingsError when the key or the text is not valid UTF-8.
void Prefs::WriteText(const std::string& key, std::string_view value) { Store().WriteText(key, value); }
bool Prefs::Has(const std::string& key) { return Store().Has(key); }
bool Prefs::Flush() { return Store().Flush(); }

}  // namespace Corvala::Engine
