// The settings text in a key-value store such as a browser's localStorage: the same JSON
// document as the desktop's file, under one key.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/store/StorageBackend.h"

namespace Corvala::Skerrit::App {

// What the store needs of the page's storage. Every call reports failure through its result
// (a browser throws when storage is switched off or full).
class IKeyValueStore {
public:
    virtual ~IKeyValueStore() = default;
    // nullopt with an empty error: no such key; with an error: unreadable.
    virtual std::optional<std::string> Get(const std::string& key, std::string& error) = 0;
    virtual bool Set(const std::string& key, const std::string& value, std::string& error) = 0;
    virtual void Remove(const std::string& key) = 0;
};

// The settings key: "<appName>.settings".
std::string SettingsKey();

// SetAside moves a damaged text to "<key>.damaged-<n>", n = 1, 2, ..., never over one kept
// before, so the next save cannot destroy it. A text that cannot be read is Unreadable: the
// store then leaves it as it is.
class KeyValueStorage : public Engine::IStorageBackend {
public:
    KeyValueStorage(std::unique_ptr<IKeyValueStore> store, std::string key);
    Engine::LoadResult Load() override;
    bool Save(const std::string& data, std::string& errorOut) override;
    bool SetAside(std::string& infoOut) override;
    std::string Describe() const override;

private:
    std::unique_ptr<IKeyValueStore> store_;
    std::string key_;
};

}  // namespace Corvala::Skerrit::App
