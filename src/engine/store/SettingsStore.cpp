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
    text_.reserve(4096);  // the file's text is made again at each flush: room enough from the start
}

bool SettingsStore::Load() {
    EnsureLoaded();
    return loadedClean_;
}

void SettingsStore::EnsureLoaded() const {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    // Entries made now, each with room for a key and a text, and kept aside: a key the game
    // writes first in play (a pickup's, the colour's) takes one instead of allocating.
    room_.reserve(kRoomAhead);
    for (std::size_t i = 0; i < kRoomAhead; ++i) {
        SettingsValues made;
        auto it = made.emplace(std::string(), Value(std::string())).first;
        auto node = made.extract(it);
        node.key().reserve(kKeyRoom);
        std::get<std::string>(node.mapped()).reserve(kTextRoom);
        room_.push_back(std::move(node));
    }
    const std::string where = backend_->Describe();
    auto line = [](const std::string& text) { Log::Error(PrintableLine("settings: " + text, 600)); };
    // Takes a parsed document; false when it is damaged.
    auto take = [&](ParsedSettings& parsed, bool sayDropped) {
        if (!parsed.damage.empty()) return false;
        values_ = std::move(parsed.values);
        for (const std::string& dropped : parsed.dropped) {
            if (sayDropped) Log::Error("settings: " + PrintableLine(where) + ": " + dropped);
            loadedClean_ = false;
            dirty_ = true;
        }
        return true;
    };

    LoadResult r = backend_->Load();
    if (!r.warning.empty()) Log::Warning(PrintableLine("settings: " + r.warning, 600));
    if (!r.readOnly.empty()) {
        // Another copy of the game saves there: read what it saved, never write over it.
        memoryOnly_ = true;
        loadedClean_ = false;
        ParsedSettings parsed = ParseSettings(r.text, formatTag_);
        if (r.found == LoadResult::Found::Text) take(parsed, false);
        dirty_ = false;
        return line(r.readOnly + "; this one keeps its saves in memory");
    }
    // From the copy kept after the last good save, when the file itself is gone or damaged.
    // True when the copy settled the start (loaded, or unreadable: then nothing is written).
    auto fromLastGood = [&](const std::string& before) {
        LoadResult copy = backend_->LoadLastGood();
        if (copy.found == LoadResult::Found::Unreadable) {
            memoryOnly_ = true;
            line(before + "; cannot read its last good copy (" + copy.error +
                 "): running on defaults in memory, the copy is left as it is");
            return true;
        }
        if (copy.found != LoadResult::Found::Text) return false;
        ParsedSettings last = ParseSettings(copy.text, formatTag_);
        if (!take(last, false)) return false;
        dirty_ = true;  // the next flush puts the file back
        line(before + "; loaded its last good copy");
        return true;
    };

    if (r.found == LoadResult::Found::Nothing) {
        // Nothing, or only the copy: a file set aside by a start that could not go on.
        loadedClean_ = false;
        if (!fromLastGood(where + " is missing")) loadedClean_ = true;
        return;
    }
    if (r.found == LoadResult::Found::Unreadable) {
        // The file may be whole: leave it be, and write nothing over it in this run.
        memoryOnly_ = true;
        loadedClean_ = false;
        return line("cannot read " + where + " (" + r.error +
                    "); running on defaults in memory, the file is left as it is");
    }
    ParsedSettings parsed;
    std::string damage;
    if (r.found == LoadResult::Found::Damaged) {
        damage = "cannot read " + where + " (" + r.error + ")";
    } else {
        parsed = ParseSettings(r.text, formatTag_);
        if (take(parsed, true)) return;
        damage = where + " " + parsed.damage;
    }

    // Whole file unusable: keep it aside, then start from the last good copy if there is one.
    loadedClean_ = false;
    std::string info;
    if (!backend_->SetAside(info)) {
        memoryOnly_ = true;
        return line(damage + "; " + info + ": running on defaults in memory, the file is left as it is");
    }
    const std::string aside = damage + (info.empty() ? "" : "; " + info);
    if (fromLastGood(aside)) return;
    values_.clear();
    line(aside + "; starting empty");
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

void SettingsStore::WriteText(const std::string& key, std::string_view value) {
    if (!IsValidUtf8(value)) throw SettingsError("settings: the text for " + QuotedKey(key) + " is not valid UTF-8");
    if (!IsValidUtf8(key)) throw SettingsError("settings: key " + QuotedKey(key) + " is not valid UTF-8");
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) {
        Add(key, value);
        return;
    }
    if (auto* text = std::get_if<std::string>(&it->second)) {
        if (*text == value) return;
        text->assign(value);
        dirty_ = true;
        return;
    }
    Set(key, Value(std::string(value)));
}

void SettingsStore::Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) throw SettingsError("settings: key " + QuotedKey(key) + " is not valid UTF-8");
    EnsureLoaded();
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = std::move(value);
        dirty_ = true;
    } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
        Add(key, *i);
    } else {
        Add(key, std::string_view(std::get<std::string>(value)));
    }
}

SettingsValues::node_type SettingsStore::Room(const std::string& key) {
    if (room_.empty() || key.size() > kKeyRoom) return {};
    SettingsValues::node_type node = std::move(room_.back());
    room_.pop_back();
    node.key().assign(key);
    return node;
}

void SettingsStore::Add(const std::string& key, std::int32_t value) {
    if (auto node = Room(key)) {
        node.mapped() = value;
        values_.insert(std::move(node));
    } else {
        values_.emplace(key, Value(value));
    }
    dirty_ = true;
}

void SettingsStore::Add(const std::string& key, std::string_view text) {
    auto node = text.size() <= kTextRoom ? Room(key) : SettingsValues::node_type();
    if (node) {
        std::get<std::string>(node.mapped()).assign(text);
        values_.insert(std::move(node));
    } else {
        values_.emplace(key, Value(std::string(text)));
    }
    dirty_ = true;
}

bool SettingsStore::Flush() {
    EnsureLoaded();
    if (memoryOnly_) return false;  // said once, at the load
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
