#include "engine/store/SettingsStore.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/store/Utf8.h"

namespace Corvala::Engine {

SettingsStore::SettingsStore(std::unique_ptr<IStorageBackend> backend, std::string formatTag)
    : backend_(backend ? std::move(backend) : std::make_unique<MemoryStorage>()), formatTag_(std::move(formatTag)) {
    // A tag no document can carry would set every file aside and fail every flush.
    if (formatTag_.empty() || !IsValidUtf8(formatTag_))
        throw std::invalid_argument("settings: the format tag must be a non-empty UTF-8 text");
}

bool SettingsStore::Load() {
    EnsureLoaded();
    return loadedClean_;
}

void SettingsStore::EnsureLoaded() const {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    const std::string where = backend_->Describe();

    // Whole file unusable: one line, keep the file aside, start empty.
    auto damaged = [&](const std::string& what) {
        std::string info;
        backend_->SetAside(info);
        Log::Error(PrintableLine("settings: " + what + (info.empty() ? "" : "; " + info) + "; starting empty", 600));
        values_.clear();
        loadedClean_ = false;
    };

    std::string error;
    std::optional<std::string> text = backend_->Load(error);
    if (!text) {
        if (!error.empty()) damaged("cannot read " + where + " (" + error + ")");
        return;  // else: nothing stored yet
    }

    ParsedSettings parsed = ParseSettings(*text, formatTag_);
    if (!parsed.damage.empty()) return damaged(where + " " + parsed.damage);
    values_ = std::move(parsed.values);
    for (const std::string& line : parsed.dropped) {
        Log::Error("settings: " + PrintableLine(where) + ": " + line);
        loadedClean_ = false;
        dirty_ = true;
    }
}

int SettingsStore::ReadInt(const std::string& key, int def) const {
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    WrongType(key, "a text, not an integer");
    return def;
}

std::string SettingsStore::ReadText(const std::string& key, const std::string& def) const {
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    WrongType(key, "an integer, not a text");
    return def;
}

void SettingsStore::WrongType(const std::string& key, const char* what) const {
    // Once a key: the game reads some keys at every use.
    if (!wrongType_.insert(key).second) return;
    Log::Error("settings: " + QuotedKey(key) + " holds " + what + "; the default is used");
}

bool SettingsStore::Has(const std::string& key) const {
    EnsureLoaded();
    return values_.count(key) != 0;
}

void SettingsStore::WriteInt(const std::string& key, int value) { Set(key, Value(std::int32_t(value))); }

void SettingsStore::WriteText(const std::string& key, std::string value) {
    if (!IsValidUtf8(value)) throw SettingsError("settings: the text for " + QuotedKey(key) + " is not valid UTF-8");
    Set(key, Value(std::move(value)));
}

void SettingsStore::Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) throw SettingsError("settings: key " + QuotedKey(key) + " is not valid UTF-8");
    EnsureLoaded();
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
}

bool SettingsStore::Flush() {
    EnsureLoaded();
    // A backend that saves later may have failed since it last answered: then the values are
    // not on disk, whatever the dirty flag says.
    if (!dirty_ && !backend_->LastSaveFailed()) return true;
    dirty_ = true;
    if (SerializeSettings(values_, formatTag_, text_, error_) && backend_->Save(text_, error_)) {
        dirty_ = false;
        if (failing_) Log::Info(PrintableLine("settings: saving " + backend_->Describe() + " works again", 600));
        failing_ = false;
        return true;
    }
    if (!failing_)
        Log::Error(PrintableLine("settings: cannot save " + backend_->Describe() + " (" + error_ + ")", 600));
    failing_ = true;
    return false;
}

const std::map<std::string, SettingsStore::Value>& SettingsStore::Entries() const {
    EnsureLoaded();
    return values_;
}

}  // namespace Corvala::Engine
