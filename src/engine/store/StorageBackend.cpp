/*
 * Stores a settings text in a locked folder or in memory, and works out which folder a desktop run
 * should use. For files, Load tries the lock and then reads. Save makes the folders if needed,
 * tries the lock again, then writes the main file and after it the last-good copy. Both readers
 * share one routine that sorts the outcome into text, nothing, damaged or unreadable. The lock and
 * folder flags carry over between calls, so what Load learns decides what a later Save does.
 */
#include "engine/store/StorageBackend.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/store/AtomicFile.h"
#include "engine/store/SettingsDocument.h"
#include "engine/store/Utf8.h"

namespace Corvala::Engine {

namespace fs = std::filesystem;

IStorageBackend::~IStorageBackend() = default;

// ---- FileStorage ----

namespace {

// With 99999 already taken the next number would be 100000, and SetAside refuses instead of
// renaming.
constexpr long long kMaxDamagedNumber = 99999;

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

// The members are built in the order the class declares them, and each path here is derived from
// the one before, so that order must stay. An empty directory becomes ".", which keeps dir_ usable
// for opening, listing and syncing.
FileStorage::FileStorage(fs::path directory, std::string fileName, FileSystem& files)
    : files_(files),
      dir_(directory.empty() ? fs::path(".") : std::move(directory)),
      path_(dir_ / fileName),
      lastGood_(path_.string() + ".last-good"),
      writer_(path_, files),
      lastGoodWriter_(lastGood_, files) {}

// Closing the descriptor gives up the folder lock.
FileStorage::~FileStorage() {
    if (lockFd_ >= 0) files_.Close(lockFd_);
}

// True means saving may go on, which includes a folder that cannot be locked and one that does not
// exist yet. A held, refused or unavailable lock is remembered and not tried again; a missing
// folder is not, so the next call tries afresh.
bool FileStorage::TakeLock() {
    if (lockFd_ >= 0 || lockUnavailable_) return true;
    if (lockedOut_) return false;
    const int fd = Retried([&] { return files_.Open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    int err = errno;
    if (fd >= 0) {
        foldersReady_ = true;  // the first save need not make them
        if (Retried([&] { return files_.Lock(fd); }) == 0) {
            lockFd_ = fd;
            return true;
        }
        // Kept before Close, which may change errno.
        err = errno;
        files_.Close(fd);
        if (err == EWOULDBLOCK) {
            // Stays set for the life of this object: even if the other copy quits, Save here keeps
            // failing.
            lockedOut_ = true;
            return false;
        }
    } else if (err == ENOENT || err == ENOTDIR) {
        return true;  // no folder yet: the first Save makes it (or says why not) and locks it then
    }
    // A folder that cannot be locked (a file system without locks) still takes saves. Said
    // by the next Load (never from here: Save may run on a writer thread).
    lockUnavailable_ = true;
    lockProblem_ = "cannot lock " + dir_.string() + " (" + ErrnoText(err) + "); saving there unlocked";
    return true;
}

std::string FileStorage::LockedOutText() const { return "another copy of the game is saving in " + dir_.string(); }

LoadResult FileStorage::Read(const fs::path& path) {
    LoadResult r;
    bool failed = false;
    std::optional<std::string> text = ReadWholeFile(path, kMaxSettingsBytes, r.error, files_, &failed);
    if (text) {
        r.found = LoadResult::Found::Text;
        r.text = std::move(*text);
    } else if (!r.error.empty()) {
        // No text and no error leaves found at Nothing, the case of a file that is not there.
        r.found = failed ? LoadResult::Found::Unreadable : LoadResult::Found::Damaged;
    }
    return r;
}

LoadResult FileStorage::Load() {
    const bool mine = TakeLock();
    // Without the lock the temp files may belong to the other copy's save in progress, so they are
    // left alone.
    if (mine) {
        RemoveStaleTempFiles(path_);
        RemoveStaleTempFiles(lastGood_);
    }
    LoadResult r = Read(path_);
    if (!mine) r.readOnly = LockedOutText();
    r.warning = std::move(lockProblem_);
    // A moved-from string has no promised content; clearing it makes sure the warning is given
    // once.
    lockProblem_.clear();
    return r;
}

LoadResult FileStorage::LoadLastGood() { return Read(lastGood_); }

bool FileStorage::Save(const std::string& data, std::string& errorOut) {
    errorOut.clear();
    if (lockedOut_) {
        errorOut = LockedOutText();
        return false;
    }
    if (!foldersReady_) {
        if (!CreateFolders(dir_, errorOut, files_, foldersFailed_)) {
            foldersFailed_ = true;
            return false;
        }
        foldersReady_ = true;
        foldersFailed_ = false;
    }
    // Load may have found no folder to lock, so the lock is tried here, once the folder exists and
    // before anything is written in it.
    if (!TakeLock()) {
        errorOut = LockedOutText();
        return false;
    }
    if (!writer_.Write(data, errorOut)) {
        foldersReady_ = false;  // the folder may have gone
        return false;
    }
    // Written after the main file, so a failed main write leaves the previous good copy untouched.
    // If this second write fails, the main file is already new, yet the result is false: the store
    // stays dirty and its next flush writes both again.
    if (!lastGoodWriter_.Write(data, errorOut)) {
        errorOut = "saved, but not its last good copy: " + errorOut;
        return false;
    }
    return true;
}

bool FileStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    std::error_code ec;
    // Looks at the name itself without following a link, so a dangling link still counts as
    // something to move.
    if (!fs::exists(fs::symlink_status(path_, ec))) return true;
    // The numbers in use: the new copy takes the next one, so the newest is the highest.
    const std::string prefix = path_.filename().string() + ".damaged-";
    std::vector<long long> taken;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Leaves one to nine characters after the prefix, so stoll below cannot overflow or get an
        // empty string.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos) taken.push_back(std::stoll(digits));
    }
    if (ec) {
        infoOut = "could not set it aside (cannot list " + dir_.string() + ": " + ec.message() + ")";
        return false;
    }
    std::sort(taken.begin(), taken.end());
    // Gaps are not filled: with 3, 4 and 7 taken, the next is 8.
    const long long n = taken.empty() ? 1 : taken.back() + 1;
    if (n > kMaxDamagedNumber) {
        infoOut = "could not set it aside (too many damaged files)";
        return false;
    }
    const fs::path candidate = path_.string() + ".damaged-" + std::to_string(n);
    if (Retried([&] { return files_.Rename(path_.c_str(), candidate.c_str()); }) != 0) {
        infoOut = "could not set it aside (" + ErrnoText(errno) + ")";
        return false;
    }
    std::string ignored;
    SyncDirectory(dir_, ignored, files_);
    // The newest few are enough to look into; older ones would pile up for ever.
    const std::size_t keepOld = kDamagedKept - 1;
    // taken does not hold the new copy, hence one less to keep. With 1 to 6 taken and 7 just made,
    // i stops at 2: 1 and 2 go, 3 to 7 stay. Adding keepOld on the left avoids an unsigned
    // subtraction that would wrap when fewer are there.
    for (std::size_t i = 0; i + keepOld < taken.size(); ++i)
        files_.Unlink((path_.string() + ".damaged-" + std::to_string(taken[i])).c_str());
    infoOut = "set aside as " + candidate.string();
    return true;
}

bool CheckStorageFolder(const fs::path& dir, std::string& why) {
    if (dir.empty()) {
        why = "no folder named";
        return false;
    }
    AtomicFileWriter writer(dir / "settings.json");
    return CreateFolders(dir, why) && writer.CanBegin(why);
}

// ---- MemoryStorage ----

LoadResult MemoryStorage::Load() {
    LoadResult r;
    if (text_) {
        r.found = LoadResult::Found::Text;
        r.text = *text_;
    }
    return r;
}

bool MemoryStorage::Save(const std::string& data, std::string& errorOut) {
    if (failSaves_) {
        errorOut = "saving is switched off";
        return false;
    }
    errorOut.clear();
    // Moves the reserved buffer in, so the assign below can reuse its capacity.
    if (!text_) text_.emplace(std::move(room_));
    text_->assign(data);
    ++saves_;
    return true;
}

bool MemoryStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    if (!text_) return true;
    setAside_ = std::move(text_);
    // Moving from an optional leaves it engaged; without the reset Load would still report a text.
    text_.reset();
    infoOut = "set aside in memory";
    return true;
}

// ---- DefaultDataDirectory ----

std::optional<std::string> DataDirectoryFor(const std::string& appName, const char* xdg, const char* home,
                                            const std::optional<std::string>& accountHome) {
    // The name becomes one folder: a path in it would put the saves somewhere else.
    if (appName.empty() || appName == "." || appName == ".." ||
        appName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw std::invalid_argument("data directory: app name '" + appName + "' is not a plain folder name");
    // A relative folder would be read from wherever the game happens to start.
    auto absolute = [](const char* s) { return s && s[0] == '/'; };
    if (absolute(xdg)) return (fs::path(xdg) / appName).string();
    // With XDG_DATA_HOME "data" and HOME "/h", the relative first value is passed over and the
    // result is "/h/.local/share/<appName>".
    const char* base = absolute(home)                                  ? home
                       : accountHome && absolute(accountHome->c_str()) ? accountHome->c_str()
                                                                       : nullptr;
    if (!base) return std::nullopt;
    return (fs::path(base) / ".local" / "share" / appName).string();
}

std::optional<std::string> DefaultDataDirectory(const std::string& appName) {
    std::optional<std::string> account;
    std::vector<char> buf(16384);
    passwd entry{}, *found = nullptr;
    // A result of 0 with found null means the user has no entry. pw_dir points into buf, so it is
    // copied into account while buf is alive.
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        account = found->pw_dir;
    return DataDirectoryFor(appName, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), account);
}

}  // namespace Corvala::Engine
