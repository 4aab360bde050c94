// Where the settings text lives: the backend interface, a file on the desktop, memory for tests
// and headless runs, and the desktop's default data folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/store/AtomicFile.h"

namespace Corvala::Engine {

// What a backend found where its text lives.
struct LoadResult {
    enum class Found {
        Nothing,     // nothing stored yet
        Text,        // text holds it
        Unreadable,  // a call failed (a bad block, too many open files, no permission): the
                     // text may be fine and must be left as it is; error says why
        Damaged,     // something is there that is no text of ours (not a regular file, too
                     // large); error says why
    } found = Found::Nothing;
    std::string text, error;
    // Set when this run must not save at all (another copy of the game saves there): why.
    std::string readOnly;
    // Something worth one line that changes nothing of the above.
    std::string warning;
};

// Every call reports failure through its result, never by throwing.
class IStorageBackend {
public:
    virtual ~IStorageBackend();
    virtual LoadResult Load() = 0;
    // The copy kept after the last save that worked, for when the text itself is damaged.
    virtual LoadResult LoadLastGood() { return {}; }
    // Replaces the stored text whole; false with errorOut set on failure (the old text stays).
    virtual bool Save(const std::string& data, std::string& errorOut) = 0;
    // Keeps a damaged text under another name so a later Save does not destroy it; infoOut
    // says where it went (empty when nothing was there). False, with infoOut saying why, when
    // it could not be moved: then nothing may be saved over it.
    virtual bool SetAside(std::string& infoOut) {
        infoOut.clear();
        return true;
    }
    // For log lines: where the text lives.
    virtual std::string Describe() const = 0;
    // A backend that saves later: whether the newest write it finished failed.
    virtual bool LastSaveFailed() { return false; }
};

// A file, by default "settings.json", in a directory that Save creates when missing (syncing
// the holder of each folder it makes). Save replaces the file atomically (see AtomicFile.h):
// a kill at any moment leaves the old file or the new one, whole; then it writes the same text
// to "<file>.last-good" by the same steps, the copy that LoadLastGood reads. Load also removes
// temp files of writers that were killed, and reads only a regular file no larger than a
// settings document may be (kMaxSettingsBytes): a pipe, a device or a folder under the name
// is Damaged; a failing call is Unreadable.
// SetAside renames the file to "<file>.damaged-<n>", n one more than the highest there, and
// then removes all but the kDamagedKept newest.
// One process per directory: the first Load (or the first Save, when the folder is made then)
// takes a lock on the folder that lasts as long as this object. Another copy of the game
// finds it taken: its Load says so in readOnly and its Save always fails.
// Every system call goes through the given FileSystem.
class FileStorage : public IStorageBackend {
public:
    static constexpr int kDamagedKept = 5;

    explicit FileStorage(std::filesystem::path directory, std::string fileName = "settings.json",
                         FileSystem& files = FileSystem::Posix());
    ~FileStorage() override;
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    LoadResult Load() override;
    LoadResult LoadLastGood() override;
    bool Save(const std::string& data, std::string& errorOut) override;
    bool SetAside(std::string& infoOut) override;
    std::string Describe() const override { return path_.string(); }
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& LastGoodPath() const { return lastGood_; }

private:
    LoadResult Read(const std::filesystem::path& path);
    // Takes the folder's lock if it is not held yet: false when another process holds it.
    bool TakeLock();
    std::string LockedOutText() const;

    FileSystem& files_;
    std::filesystem::path dir_, path_, lastGood_;
    AtomicFileWriter writer_, lastGoodWriter_;
    int lockFd_ = -1;
    bool lockedOut_ = false;        // another copy holds the folder
    bool lockUnavailable_ = false;  // the folder takes no locks: saved unlocked
    std::string lockProblem_;       // why, until a Load says it
    bool foldersReady_ = false;     // the folder is known to be there
    bool foldersFailed_ = false;    // making the folders failed once: sync them all next time
};

// Whether a FileStorage could save in dir, asked before the game starts: the folders are
// made if missing and the file a save goes through first is made and removed again. False
// with why set otherwise (a plain file, a folder that takes no files, a path too long).
bool CheckStorageFolder(const std::filesystem::path& dir, std::string& why);

// Keeps the text in memory (tests, headless runs). Can be pre-filled and made to fail saves.
class MemoryStorage : public IStorageBackend {
public:
    explicit MemoryStorage(std::optional<std::string> text = std::nullopt) : text_(std::move(text)) {
        room_.reserve(4096);  // a settings text, made up front: the first save allocates nothing
    }
    LoadResult Load() override;
    bool Save(const std::string& data, std::string& errorOut) override;
    bool SetAside(std::string& infoOut) override;
    std::string Describe() const override { return "memory"; }

    const std::optional<std::string>& Text() const { return text_; }
    const std::optional<std::string>& SetAsideText() const { return setAside_; }
    int SaveCount() const { return saves_; }
    void FailSaves(bool fail) { failSaves_ = fail; }

private:
    std::optional<std::string> text_, setAside_;
    std::string room_;  // becomes the text at the first save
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
