// Where the settings text lives: the backend interface, a file on the desktop, memory for tests
// and headless runs, and the desktop's default data folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/store/AtomicFile.h"

namespace Corvala::Engine {

// Every call reports failure through its result, never by throwing.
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
    // A backend that saves later: whether the newest write it finished failed.
    virtual bool LastSaveFailed() { return false; }
};

// A file, by default "settings.json", in a directory that Save creates when missing.
// Save replaces the file atomically (see AtomicFile.h): a kill at any moment leaves the old
// file or the new one, whole. Load also removes temp files of writers that were killed, and
// reads only a regular file no larger than a settings document may be (kMaxSettingsBytes):
// a pipe, a device or a folder under the name is unreadable, and so set aside.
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
    AtomicFileWriter writer_;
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

// $XDG_DATA_HOME/<appName> when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/<appName> when HOME is one, else the same under the home folder of the
// user's account (the password database); nothing when there is none: saves then stay in
// memory, never in whatever folder the game was started from. Nothing is created here;
// FileStorage::Save does that. appName is one plain folder name; anything else (empty, ".",
// "..", a '/' or a NUL in it) throws std::invalid_argument.
std::optional<std::string> DefaultDataDirectory(const std::string& appName);
// The same rule over given values (null: unset), for tests.
std::optional<std::string> DataDirectoryFor(const std::string& appName, const char* xdgDataHome, const char* home,
                                            const std::optional<std::string>& accountHome);

}  // namespace Corvala::Engine
