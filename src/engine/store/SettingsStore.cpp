#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/Log.h"

namespace Corvala::Engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "skerrit-settings";
constexpr int kVersion = 1;
// A settings file is a few kilobytes; anything far larger is not ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

bool IsValidUtf8(std::string_view s);

// Log lines are one line of valid UTF-8 each, whatever a file or key holds.
std::string OneLine(std::string s, std::size_t max = 300) {
    if (s.size() > max) s = s.substr(0, max) + "...";
    const bool utf8 = IsValidUtf8(s);
    for (char& c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
        else if (u >= 0x80 && !utf8) c = '?';
    }
    return s;
}

std::string Quoted(const std::string& key) {
    return OneLine(nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): what JSON can hold.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; continue; }
        int len;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return false;
        if (n - i < std::size_t(len)) return false;
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (int k = 2; k < len; ++k) {
            auto ck = static_cast<unsigned char>(s[i + k]);
            if (ck < 0x80 || ck > 0xBF) return false;
        }
        i += len;
    }
    return true;
}

// fsync of a directory, so that a rename in it is on disk. Some file systems cannot (EINVAL).
bool SyncDirectory(const fs::path& dir, std::string& errorOut) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) { errorOut = ErrnoText("cannot open directory " + dir.string(), errno); return false; }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) errorOut = ErrnoText("cannot sync directory " + dir.string(), errno);
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

IStorageBackend::~IStorageBackend() = default;

// ---- FileStorage ----

FileStorage::FileStorage(fs::path directory, std::string fileName)
    : dir_(directory.empty() ? fs::path(".") : std::move(directory)), path_(dir_ / fileName) {}

std::optional<std::string> FileStorage::Load(std::string& errorOut) {
    errorOut.clear();
    // Remove temp files of writers that were killed mid-save (their process no longer exists).
    std::error_code ec;
    const std::string tmpPrefix = path_.filename().string() + ".tmp-";
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(tmpPrefix, 0) != 0) continue;
        std::string digits = name.substr(tmpPrefix.size());
        if (digits.empty() || digits.size() > 9) continue;
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = pid_t(std::stol(digits));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }

    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file there (ENOTDIR: a parent is a plain file; Save will report that).
        if (errno != ENOENT && errno != ENOTDIR) errorOut = ErrnoText("cannot open", errno);
        return std::nullopt;
    }
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errorOut = ErrnoText("cannot stat", errno);
    } else if (!S_ISREG(st.st_mode)) {
        errorOut = "not a regular file";
    } else if (st.st_size > kMaxFileSize) {
        errorOut = "file too large (" + std::to_string(st.st_size) + " bytes)";
    } else {
        std::string text;
        char buf[16384];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { errorOut = ErrnoText("cannot read", errno); break; }
            if (n == 0) { result = std::move(text); break; }
            text.append(buf, std::size_t(n));
            if (text.size() > std::size_t(kMaxFileSize)) { errorOut = "file too large"; break; }
        }
    }
    ::close(fd);
    return result;
}

bool FileStorage::Save(const std::string& data, std::string& errorOut) {
    errorOut.clear();
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) { errorOut = "cannot create directory " + dir_.string() + ": " + ec.message(); return false; }

    const std::string tmp = path_.string() + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) { errorOut = ErrnoText("cannot create " + tmp, errno); return false; }
    // Unbuffered writes, so there is nothing to fflush; fsync puts the bytes on disk before
    // the rename makes them the file.
    bool ok = WriteAll(fd, data);
    if (!ok) errorOut = ErrnoText("cannot write " + tmp, errno);
    if (ok && ::fsync(fd) != 0) { ok = false; errorOut = ErrnoText("cannot sync " + tmp, errno); }
    if (::close(fd) != 0 && ok) { ok = false; errorOut = ErrnoText("cannot close " + tmp, errno); }
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        errorOut = ErrnoText("cannot rename " + tmp + " to " + path_.string(), errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    return SyncDirectory(dir_, errorOut);
}

void FileStorage::SetAside(std::string& infoOut) {
    infoOut.clear();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path_, ec))) return;
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = path_.string() + ".damaged-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (::rename(path_.c_str(), candidate.c_str()) != 0) {
            infoOut = ErrnoText("could not set it aside", errno);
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

std::string DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "skerrit").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "skerrit").string();
    return "skerrit";
}

// ---- SettingsStore ----

SettingsStore::SettingsStore(std::unique_ptr<IStorageBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<MemoryStorage>()) {}

bool SettingsStore::Load() {
    EnsureLoaded();
    return loadedClean_;
}

void SettingsStore::EnsureLoaded() const {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    const std::string where = backend_->Describe();

    // Whole file unusable: one line, keep the file aside, start empty.
    auto damaged = [&](const std::string& what) {
        std::string info;
        backend_->SetAside(info);
        Log::Error(OneLine("settings: " + what + (info.empty() ? "" : "; " + info) + "; starting empty", 600));
        values_.clear();
        loadedClean_ = false;
    };

    std::string error;
    std::optional<std::string> text = backend_->Load(error);
    if (!text) {
        if (!error.empty()) damaged("cannot read " + where + " (" + error + ")");
        return;  // else: nothing stored yet
    }

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(*text);
    } catch (const std::exception& e) {
        damaged(where + " is damaged (" + e.what() + ")");
        return;
    }
    if (!doc.is_object()) return damaged(where + " is damaged (not a JSON object)");
    auto format = doc.find("format");
    if (format == doc.end() || *format != kFormat)
        return damaged(where + " is damaged (\"format\" is not \"" + kFormat + "\")");
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer())
        return damaged(where + " is damaged (\"version\" is missing or not an integer)");
    if (*version != kVersion) return damaged(where + " has unsupported version " + version->dump());
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object())
        return damaged(where + " is damaged (\"values\" is missing or not an object)");

    for (auto& [key, v] : values->items()) {
        const char* problem = nullptr;
        if (v.is_string()) {
            values_.emplace(key, v.get<std::string>());
        } else if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<std::int32_t>::max())) values_.emplace(key, std::int32_t(u));
            else problem = "integer out of 32-bit range";
        } else if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
                values_.emplace(key, std::int32_t(i));
            else problem = "integer out of 32-bit range";
        } else {
            problem = "neither an integer nor a text";
        }
        if (problem) {
            Log::Error("settings: " + OneLine(where) + ": dropped value " + Quoted(key) + " (" + problem + ": " +
                       OneLine(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 120) + ")");
            loadedClean_ = false;
            dirty_ = true;
        }
    }
}

int SettingsStore::ReadInt(const std::string& key, int def) const {
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* i = std::get_if<std::int32_t>(&it->second);
    return i ? *i : def;
}

std::string SettingsStore::ReadText(const std::string& key, const std::string& def) const {
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? *s : def;
}

bool SettingsStore::Has(const std::string& key) const {
    EnsureLoaded();
    return values_.count(key) != 0;
}

void SettingsStore::WriteInt(const std::string& key, int value) { Set(key, Value(std::int32_t(value))); }

void SettingsStore::WriteText(const std::string& key, std::string value) {
    if (!IsValidUtf8(value)) throw SettingsError("settings: the text for " + Quoted(key) + " is not valid UTF-8");
    Set(key, Value(std::move(value)));
}

void SettingsStore::Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) throw SettingsError("settings: key " + Quoted(key) + " is not valid UTF-8");
    EnsureLoaded();
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
}

bool SettingsStore::Flush() {
    EnsureLoaded();
    if (!dirty_) return true;
    std::string text, error;
    try {
        nlohmann::ordered_json doc;
        doc["format"] = kFormat;
        doc["version"] = kVersion;
        auto& values = doc["values"] = nlohmann::ordered_json::object();
        for (auto& [key, v] : values_) {
            if (const auto* i = std::get_if<std::int32_t>(&v)) values[key] = *i;
            else values[key] = std::get<std::string>(v);
        }
        text = doc.dump(2) + "\n";
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty() && backend_->Save(text, error)) {
        dirty_ = false;
        return true;
    }
    Log::Error(OneLine("settings: cannot save " + backend_->Describe() + " (" + error + ")", 600));
    return false;
}

const std::map<std::string, SettingsStore::Value>& SettingsStore::Entries() const {
    EnsureLoaded();
    return values_;
}

// ---- Prefs ----

namespace {
SettingsStore* g_bound = nullptr;
std::unique_ptr<SettingsStore>& StandIn() {
    static std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(std::make_unique<MemoryStorage>());
    return store;
}
}  // namespace

void Prefs::Bind(SettingsStore* store) {
    g_bound = store;
    if (!store) StandIn() = std::make_unique<SettingsStore>(std::make_unique<MemoryStorage>());
}

bool Prefs::IsBound() { return g_bound != nullptr; }

SettingsStore& Prefs::Bound() { return g_bound ? *g_bound : *StandIn(); }

}  // namespace Corvala::Engine
