#include "engine/store/Prefs.h"

#include <memory>
#include <utility>

#include "engine/store/SettingsStore.h"

namespace Corvala::Engine {

namespace {

// The stand-in lives in memory only, so its tag is never written anywhere.
constexpr const char* kStandInFormat = "stand-in-settings";

std::unique_ptr<SettingsStore> FreshStandIn() {
    return std::make_unique<SettingsStore>(std::make_unique<MemoryStorage>(), kStandInFormat);
}

SettingsStore* g_bound = nullptr;

std::unique_ptr<SettingsStore>& StandIn() {
    static std::unique_ptr<SettingsStore> store = FreshStandIn();
    return store;
}

}  // namespace

void Prefs::Bind(SettingsStore* store) {
    g_bound = store;
    if (!store) StandIn() = FreshStandIn();
}

bool Prefs::IsBound() { return g_bound != nullptr; }

SettingsStore& Prefs::Bound() { return g_bound ? *g_bound : *StandIn(); }

int Prefs::ReadInt(const std::string& key, int def) { return Bound().ReadInt(key, def); }
void Prefs::WriteInt(const std::string& key, int value) { Bound().WriteInt(key, value); }
std::string Prefs::ReadText(const std::string& key, const std::string& def) { return Bound().ReadText(key, def); }
void Prefs::WriteText(const std::string& key, std::string value) { Bound().WriteText(key, std::move(value)); }
bool Prefs::Has(const std::string& key) { return Bound().Has(key); }
bool Prefs::Flush() { return Bound().Flush(); }

}  // namespace Corvala::Engine
