// The persistent settings store: a map from key text to a signed 32-bit integer or a text,
// kept by a storage backend (a JSON file on the desktop), and the static facade `Prefs` that
// game code uses. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace Corvala::Engine {

// Where the store's text lives. Every call reports failure through its result, never by throwing.
class IStorageBackend {
public:
    virtual ~IStorageBackend();
    // The stored text. nullopt with an empty errorOut: nothing stored yet; with an error: unreadable.
    virtual std::optional<std::string> Load(std::string& errorOut) = 0;
    // Replaces the stored text whole; false with errorOut set on failure (the old text stays).
    virtual bool Save(const std::string& data, std::string& errorOut) = 0;
    // Keeps a damaged text under another name so a later Save does not destroy it;
    // infoOut says where it went (left empty when nothing was set aside).
    virtual void SetAside(std::string& infoOut) { (void)infoOut; }
    // For log lines: where the text lives.
    virtual std::string Describe() const = 0;
};

// A file, by default "settings.json", in a directory that Save creates when missing.
// Save writes "<file>.tmp-<pid>" in the same directory, fsyncs it, renames it over the file and
// fsyncs the directory: a kill at any moment leaves the old file or the new one, whole.
// Load also removes temp files left behind by writers that were killed (their process is gone).
// SetAside renames the file to "<file>.damaged-<n>", n = 1, 2, ..., never overwriting one.
// One process per directory; two running games would take turns overwriting each other's file.
class FileStorage : public IStorageBackend {
public:
    explicit FileStorage(std::filesystem::path directory, std::string fileName = "settings.json");
    std::optional<std::string> Load(std::string& errorOut) override;
    bool Save(const std::string& data, std::string& errorOut) override;
    void SetAside(std::string& infoOut) override;
    std::string Describe() const override { return path_.string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path dir_, path_;
};

// Keeps the text in memory (tests, headless runs). Can be pre-filled and made to fail saves.
class MemoryStorage : public IStorageBackend {
public:
    explicit MemoryStorage(std::optional<std::string> text = std::nullopt) : text_(std::move(text)) {}
    std::optional<std::string> Load(std::string& errorOut) override;
    bool Save(const std::string& data, std::string& errorOut) override;
    void SetAside(std::string& infoOut) override;
    std::string Describe() const override { return "memory"; }

    const std::optional<std::string>& Text() const { return text_; }
    const std::optional<std::string>& SetAsideText() const { return setAside_; }
    int SaveCount() const { return saves_; }
    void FailSaves(bool fail) { failSaves_ = fail; }

private:
    std::optional<std::string> text_, setAside_;
    int saves_ = 0;
    bool failSaves_ = false;
};

// $XDG_DATA_HOME/skerrit when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/skerrit,
// else "skerrit" in the working directory. Nothing is created here; FileStorage::Save does that.
std::string DefaultDataDirectory();

// Thrown by WriteInt/WriteText for a key or text that is not valid UTF-8 (the file could not
// hold it); the store is left unchanged.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The map and its persistence. File form (pretty-printed JSON, keys in byte order):
//   {"format": "skerrit-settings", "version": 1, "values": {"SCORE": 5, "BACKGROUND_COLOR": "AAAAgD8..."}}
// JSON integers are integers, JSON strings are texts.
class SettingsStore {
public:
    using Value = std::variant<std::int32_t, std::string>;

    explicit SettingsStore(std::unique_ptr<IStorageBackend> backend);

    // Reads the backend once; later calls only repeat the first result. Every other operation
    // loads first if needed, so an early write can never wipe the file. Never throws.
    // A file that cannot be read, is not JSON, is cut short or has the wrong shape gives one
    // Log::Error line, is set aside, and the store starts empty. A single bad value (neither an
    // integer nor a text, or an integer outside 32 bits) gives one Log::Error line and is
    // dropped; the rest are kept and the store is dirty, so the next flush rewrites the file
    // without it (the file is not set aside: it still holds the good values).
    // Returns true when the store holds everything that was stored (or nothing was stored yet).
    bool Load();

    // A key holding the other type reads as the default.
    int ReadInt(const std::string& key, int def = 0) const;
    std::string ReadText(const std::string& key, const std::string& def = "") const;
    bool Has(const std::string& key) const;
    void WriteInt(const std::string& key, int value);
    void WriteText(const std::string& key, std::string value);

    // Writes the whole map. Skips the write (returns true) when nothing changed since the last
    // load or successful flush. On failure logs one Log::Error line, stays dirty, returns false.
    bool Flush();
    bool Dirty() const { return dirty_; }

    // All entries in key order (deterministic, for traces).
    const std::map<std::string, Value>& Entries() const;
    IStorageBackend& Backend() { return *backend_; }

private:
    void EnsureLoaded() const;
    void Set(const std::string& key, Value value);

    std::unique_ptr<IStorageBackend> backend_;
    mutable std::map<std::string, Value> values_;
    mutable bool loaded_ = false, loadedClean_ = true, dirty_ = false;
};

// The store that game code uses. With no store bound, a process-wide in-memory store stands
// in, so nothing fails; Bind(nullptr) unbinds and replaces that stand-in with a fresh empty one.
class Prefs {
public:
    static void Bind(SettingsStore* store);
    static bool IsBound();
    static SettingsStore& Bound();  // the bound store, else the stand-in

    static int ReadInt(const std::string& key, int def = 0) { return Bound().ReadInt(key, def); }
    static void WriteInt(const std::string& key, int value) { Bound().WriteInt(key, value); }
    static std::string ReadText(const std::string& key, const std::string& def = "") {
        return Bound().ReadText(key, def);
    }
    static void WriteText(const std::string& key, std::string value) { Bound().WriteText(key, std::move(value)); }
    static bool Has(const std::string& key) { return Bound().Has(key); }
    static bool Flush() { return Bound().Flush(); }
};

}  // namespace Corvala::Engine
