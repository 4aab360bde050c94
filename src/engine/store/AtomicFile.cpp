#include "engine/store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace Corvala::Engine {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

fs::path FolderOf(const fs::path& path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

std::string TempPrefix(const fs::path& path) { return path.filename().string() + ".tmp-"; }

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

bool SyncDirectory(const fs::path& dir, std::string& errorOut) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) { errorOut = ErrnoText("cannot open directory " + dir.string(), errno); return false; }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) errorOut = ErrnoText("cannot sync directory " + dir.string(), errno);
    ::close(fd);
    return ok;
}

bool WriteFileAtomically(const fs::path& path, const std::string& data, std::string& errorOut) {
    errorOut.clear();
    // The pid in the name lets a later reader tell a killed writer's leftovers from a live one's.
    const std::string tmp = path.string() + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) { errorOut = ErrnoText("cannot create " + tmp, errno); return false; }
    // Unbuffered writes, so there is nothing to fflush; fsync puts the bytes on disk before
    // the rename makes them the file.
    bool ok = WriteAll(fd, data);
    if (!ok) errorOut = ErrnoText("cannot write " + tmp, errno);
    if (ok && ::fsync(fd) != 0) { ok = false; errorOut = ErrnoText("cannot sync " + tmp, errno); }
    if (::close(fd) != 0 && ok) { ok = false; errorOut = ErrnoText("cannot close " + tmp, errno); }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        errorOut = ErrnoText("cannot rename " + tmp + " to " + path.string(), errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    return SyncDirectory(FolderOf(path), errorOut);
}

void RemoveStaleTempFiles(const fs::path& path) {
    std::error_code ec;
    const std::string prefix = TempPrefix(path);
    for (fs::directory_iterator it(FolderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 9) continue;
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = pid_t(std::stol(digits));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes, std::string& errorOut) {
    errorOut.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) errorOut = ErrnoText("cannot open", errno);
        return std::nullopt;
    }
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errorOut = ErrnoText("cannot stat", errno);
    } else if (!S_ISREG(st.st_mode)) {
        errorOut = "not a regular file";
    } else if (std::uintmax_t(st.st_size) > maxBytes) {
        errorOut = "file too large (" + std::to_string(st.st_size) + " bytes)";
    } else {
        // The file may grow while it is read; the limit holds for what is read, too.
        std::string text;
        char buf[16384];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { errorOut = ErrnoText("cannot read", errno); break; }
            if (n == 0) { result = std::move(text); break; }
            text.append(buf, std::size_t(n));
            if (text.size() > maxBytes) { errorOut = "file too large"; break; }
        }
    }
    ::close(fd);
    return result;
}

}  // namespace Corvala::Engine
