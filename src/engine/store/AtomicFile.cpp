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

bool WriteAll(int fd, std::string_view data) {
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

bool WriteFileAtomically(const fs::path& path, std::string_view data, std::string& errorOut) {
    return AtomicFileWriter(path).Write(data, errorOut);
}

AtomicFileWriter::AtomicFileWriter(fs::path path) : path_(std::move(path)), dir_(FolderOf(path_)) {}

void AtomicFileWriter::NameTemp(int attempt) {
    // The pid in the name lets a later reader tell a killed writer's leftovers from a live one's.
    temp_ = path_.string() + ".tmp-" + std::to_string(pid_);
    if (attempt > 0) {
        temp_ += '-';  // one append at a time: g++ 12 misreads "-" + to_string as an overlapping copy
        temp_ += std::to_string(attempt);
    }
}

bool AtomicFileWriter::Write(std::string_view data, std::string& errorOut) {
    errorOut.clear();
    if (pid_ != ::getpid()) {  // first use, or a forked child
        pid_ = ::getpid();
        NameTemp(0);
    }
    // Never open what is already there: it may be a link planted to aim our bytes elsewhere.
    int fd = -1, attempt = 0;
    for (;; ++attempt) {
        if (attempt > 0) NameTemp(attempt);
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST || attempt == 99) break;
    }
    const std::string& tmp = temp_;
    if (fd < 0) {
        errorOut = ErrnoText("cannot create " + tmp, errno);
        if (attempt > 0) NameTemp(0);
        return false;
    }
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
    if (!ok) ::unlink(tmp.c_str());
    if (attempt > 0) NameTemp(0);  // the usual name next time, once the clash is gone
    return ok && SyncDirectory(dir_, errorOut);
}

void RemoveStaleTempFiles(const fs::path& path) {
    std::error_code ec;
    const std::string prefix = TempPrefix(path);
    for (fs::directory_iterator it(FolderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::string digits = name.substr(prefix.size());
        if (auto dash = digits.find('-'); dash != std::string::npos) {  // "<pid>-<n>", a name taken on a clash
            std::string n = digits.substr(dash + 1);
            if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos) continue;
            digits.resize(dash);
        }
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
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
