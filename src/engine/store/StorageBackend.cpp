#include "engine/store/StorageBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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

std::string DefaultDataDirectory(const std::string& appName) {
    // The name becomes one folder: a path in it would put the saves somewhere else.
    if (appName.empty() || appName == "." || appName == ".." ||
        appName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw std::invalid_argument("data directory: app name '" + appName + "' is not a plain folder name");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / appName).string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / appName).string();
    return appName;
}

}  // namespace Corvala::Engine
