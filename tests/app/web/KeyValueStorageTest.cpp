// Saves in a key-value store shaped like the browser's localStorage, through the settings
// store: a round trip, damaged texts kept aside, and a storage that refuses.
#include <gtest/gtest.h>

#include <map>

#include "app/core/AppIdentity.h"
#include "app/web/KeyValueStorage.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

using namespace Corvala;
using Skerrit::App::IKeyValueStore;
using Skerrit::App::KeyValueStorage;
using Skerrit::App::SettingsKey;

namespace {

// A page's storage: a map that can be switched off (as private modes and full quotas do).
struct FakePageStorage : IKeyValueStore {
    std::map<std::string, std::string>& items;
    bool refuseReads = false, refuseWrites = false;
    explicit FakePageStorage(std::map<std::string, std::string>& m) : items(m) {}
    std::optional<std::string> Get(const std::string& key, std::string& error) override {
        if (refuseReads) {
            error = "SecurityError: storage is off";
            return std::nullopt;
        }
        auto it = items.find(key);
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    bool Set(const std::string& key, const std::string& value, std::string& error) override {
        if (refuseWrites) {
            error = "QuotaExceededError";
            return false;
        }
        items[key] = value;
        return true;
    }
    void Remove(const std::string& key) override { items.erase(key); }
};

struct Page {
    std::map<std::string, std::string> items;
    FakePageStorage* storage = nullptr;
    std::unique_ptr<Engine::SettingsStore> Open() {
        auto s = std::make_unique<FakePageStorage>(items);
        storage = s.get();
        return std::make_unique<Engine::SettingsStore>(std::make_unique<KeyValueStorage>(std::move(s), SettingsKey()),
                                                       Skerrit::App::kSettingsFormat);
    }
};

int Errors(const Engine::LogCapture& log) {
    int n = 0;
    for (auto& l : log.Lines()) n += l.level == Engine::LogLevel::Error;
    return n;
}

}  // namespace

TEST(KeyValueStorage, SavesAreTheSettingsDocumentUnderOneKey) {
    Page page;
    {
        auto store = page.Open();
        store->WriteInt("SCORE", 12);
        store->WriteText("NAME", "блок");
        ASSERT_TRUE(store->Flush());
    }
    ASSERT_EQ(page.items.size(), 1u);
    const std::string& text = page.items.at("skerrit.settings");
    EXPECT_NE(text.find("\"format\": \"skerrit-settings\""), std::string::npos) << text;
    auto again = page.Open();
    EXPECT_EQ(again->ReadInt("SCORE"), 12);
    EXPECT_EQ(again->ReadText("NAME"), "блок");
}

TEST(KeyValueStorage, DamagedTextGivesDefaultsOneErrorAndIsKeptAside) {
    Page page;
    for (const char* damaged : {"{\"format\": \"skerrit-settings\", \"ver", "not json at all"}) {
        page.items["skerrit.settings"] = damaged;
        Engine::LogCapture log;
        auto store = page.Open();
        EXPECT_EQ(store->ReadInt("SCORE", -1), -1);
        EXPECT_EQ(Errors(log), 1) << damaged;
        store->WriteInt("SCORE", 1);
        ASSERT_TRUE(store->Flush());
    }
    // The second damage went beside the first, not over it.
    EXPECT_EQ(page.items.at("skerrit.settings.damaged-1"), "{\"format\": \"skerrit-settings\", \"ver");
    EXPECT_EQ(page.items.at("skerrit.settings.damaged-2"), "not json at all");
    EXPECT_EQ(page.Open()->ReadInt("SCORE"), 1);
}

TEST(KeyValueStorage, StorageThatRefusesLeavesThePlayInMemory) {
    Page page;
    page.items["skerrit.settings"] = "garbage";
    Engine::LogCapture log;
    auto store = page.Open();
    page.storage->refuseReads = true;
    EXPECT_EQ(store->ReadInt("SCORE", 0), 0);
    EXPECT_EQ(Errors(log), 1);
    EXPECT_EQ(page.items.at("skerrit.settings"), "garbage") << "nothing is moved when storage cannot be read";

    // What could not be read may hold the player's progress: nothing is written over it in
    // this run, even once the storage answers again.
    page.storage->refuseReads = false;
    store->WriteInt("SCORE", 3);
    EXPECT_FALSE(store->Flush());
    EXPECT_EQ(store->ReadInt("SCORE"), 3) << "the run goes on with what it has";
    EXPECT_EQ(page.items.at("skerrit.settings"), "garbage");
    EXPECT_EQ(Errors(log), 1);

    // Storage that only refuses writes: the store stays dirty and saves once it can.
    page.items.erase("skerrit.settings");
    auto next = page.Open();
    page.storage->refuseWrites = true;
    next->WriteInt("SCORE", 4);
    EXPECT_FALSE(next->Flush());
    page.storage->refuseWrites = false;
    EXPECT_TRUE(next->Flush());
    EXPECT_EQ(page.Open()->ReadInt("SCORE"), 4);
}
