#include "engine/store/StorageBackend.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/store/AtomicFile.h"
#include "engine/store/SettingsDocument.h"

namespace Corvala::Engine {

namespace fs = std::filesystem;

IStorageBackend::~IStorageBackend() = default;

// ---- FileStorage ----

FileStorage::FileStorage(fs::path directory, std::string fileName)
    : dir_(directory.empty() ? fs::path(".") : std::move(directory)), path_(dir_ / fileName), writer_(path_) {}

std::optional<std::string> FileStorage::Load(std::string& errorOut) {
    RemoveStaleTempFiles(path_);
    return ReadWholeFile(path_, kMaxSettingsBytes, errorOut);
}

bool FileStorage::Save(const std::string& data, std::string& errorOut) {
    errorOut.clear();
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) { errorOut = "cannot create directory " + dir_.string() + ": " + ec.message(); return false; }
    return writer_.Write(data, errorOut);
}

void FileStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path_, ec))) return;
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = path_.string() + ".damaged-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (std::rename(path_.c_str(), candidate.c_str()) != 0) {
            infoOut = std::string("could not set it aside: ") + std::strerror(errno);
            return;
        }
        std::string ignored;
        SyncDirectory(dir_, ignored);
        infoOut = "set aside as " + candidate.string();
        return;
    }
    infoOut = "could not set it aside: too many damaged files";
}

// ---- MemoryStorage ----

std::optional<std::string> MemoryStorage::Load(std::string& errorOut) {
    errorOut.clear();
    return text_;
}

bool MemoryStorage::Save(const std::string& data, std::string& errorOut) {
    if (failSaves_) {
        errorOut = "saving is switched off";
        return false;
    }
    errorOut.clear();
    text_ = data;
    ++saves_;
    return true;
}

void MemoryStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    if (!text_) return;
    setAside_ = std::move(text_);
    text_.reset();
    infoOut = "set aside in memory";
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
    const char* base = absolute(home) ? home : accountHome && absolute(accountHome->c_str()) ? accountHome->c_str() : nullptr;
    if (!base) return std::nullopt;
    return (fs::path(base) / ".local" / "share" / appName).string();
}

std::optional<std::string> DefaultDataDirectory(const std::string& appName) {
    std::optional<std::string> account;
    std::vector<char> buf(16384);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        account = found->pw_dir;
    return DataDirectoryFor(appName, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), account);
}

}  // namespace Corvala::Engine
