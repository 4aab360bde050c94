/*
 * Keeps one text under one key of a store and reports how reading, writing or moving it went. The
 * store signals failure through an error string, so Load and SetAside tell a missing key from an
 * unreadable one by whether that string is empty.
 */
#include "app/web/KeyValueStorage.h"

#include "app/core/AppIdentity.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr int kMaxSetAside = 100;  // then the damaged text is left where it is
}

std::string SettingsKey() { return std::string(kAppName) + ".settings"; }

KeyValueStorage::KeyValueStorage(std::unique_ptr<IKeyValueStore> store, std::string key)
    : store_(std::move(store)), key_(std::move(key)) {}

Engine::LoadResult KeyValueStorage::Load() {
    Engine::LoadResult r;
    if (auto text = store_->Get(key_, r.error)) {
        r.found = Engine::LoadResult::Found::Text;
        r.text = std::move(*text);
    } else if (!r.error.empty()) {
        r.found = Engine::LoadResult::Found::Unreadable;
    }
    return r;
}

bool KeyValueStorage::Save(const std::string& data, std::string& errorOut) {
    errorOut.clear();
    return store_->Set(key_, data, errorOut);
}

bool KeyValueStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    std::string error;
    auto text = store_->Get(key_, error);
    if (!text) {
        // No text under the key means nothing to move, which counts as success.
        if (error.empty()) return true;
        infoOut = "could not set it aside (" + error + ")";
        return false;
    }
    for (int n = 1; n <= kMaxSetAside; ++n) {
        std::string candidate = key_ + ".damaged-" + std::to_string(n);
        std::string probe;
        // A slot that cannot be read counts as taken, since it may hold an earlier text.
        if (store_->Get(candidate, probe) || !probe.empty()) continue;
        if (!store_->Set(candidate, *text, error)) {
            infoOut = "could not set it aside (" + error + ")";
            return false;
        }
        // The original goes only once its copy is stored, so a failed Set leaves it in place.
        store_->Remove(key_);
        infoOut = "set aside as " + candidate;
        return true;
    }
    infoOut = "could not set it aside (too many damaged texts)";
    return false;
}

std::string KeyValueStorage::Describe() const { return "localStorage[\"" + key_ + "\"]"; }

}  // namespace Corvala::Skerrit::App
