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

// close: on Linux the descriptor is gone even when EINTR is reported, and the bytes were
// synced before, so that is no failure.
bool Closed(FileSystem& files, int fd) { return files.Close(fd) == 0 || errno == EINTR; }

bool WriteAll(FileSystem& files, int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = Retried([&] { return files.Write(fd, p, left); });
        if (n < 0) return false;
        if (n == 0) {  // nothing taken and no reason given: as good as a full disk
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

bool SyncDirectory(const fs::path& dir, std::string& errorOut, FileSystem& files) {
    int fd = Retried([&] { return files.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        errorOut = ErrnoText("cannot open directory " + dir.string(), errno);
        return false;
    }
    bool ok = Retried([&] { return files.Sync(fd); }) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) errorOut = ErrnoText("cannot sync directory " + dir.string(), errno);
    files.Close(fd);
    return ok;
}

bool CreateFolders(const fs::path& dir, std::string& errorOut, FileSystem& files, bool syncAll) {
    fs::path path = dir.lexically_normal();
    if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();  // "a/b/"
    // Most starts find the folder there: one call.
    if (Retried([&] { return files.MakeFolder(path.c_str(), 0777); }) != 0) {
        if (errno == EEXIST) {
            if (!syncAll) return true;
            for (fs::path p = path; p.has_relative_path(); p = p.parent_path())
                if (!SyncDirectory(FolderOf(p), errorOut, files)) return false;
            return true;
        }
        const fs::path parent = path.parent_path();
        if (errno != ENOENT || parent.empty() || parent == path) {
            errorOut = ErrnoText("cannot create directory " + path.string(), errno);
            return false;
        }
        if (!CreateFolders(parent, errorOut, files, syncAll)) return false;
        if (Retried([&] { return files.MakeFolder(path.c_str(), 0777); }) != 0 && errno != EEXIST) {
            errorOut = ErrnoText("cannot create directory " + path.string(), errno);
            return false;
        }
    }
    return SyncDirectory(FolderOf(path), errorOut, files);
}

bool WriteFileAtomically(const fs::path& path, std::string_view data, std::string& errorOut, FileSystem& files) {
    return AtomicFileWriter(path, files).Write(data, errorOut);
}

AtomicFileWriter::AtomicFileWriter(fs::path path, FileSystem& files)
    : files_(&files), path_(std::move(path)), dir_(FolderOf(path_)) {
    // Named now rather than at the first write, which may come in the middle of play.
    pid_ = ::getpid();
    NameTemp(0);
}

void AtomicFileWriter::NameTemp(int attempt) {
    // The pid in the name lets a later reader tell a killed writer's leftovers from a live one's.
    temp_ = path_.string() + ".tmp-" + std::to_string(pid_);
    if (attempt > 0) {
        temp_ += '-';  // one append at a time: g++ 12 misreads "-" + to_string as an overlapping copy
        temp_ += std::to_string(attempt);
    }
}

int AtomicFileWriter::CreateTemp(int& attempt) {
    if (pid_ != ::getpid()) {  // first use, or a forked child
        pid_ = ::getpid();
        NameTemp(0);
    }
    // Never open what is already there: it may be a link planted to aim our bytes elsewhere.
    int fd = -1;
    for (attempt = 0;; ++attempt) {
        if (attempt > 0) NameTemp(attempt);
        fd = Retried(
            [&] { return files_->Open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
        if (fd >= 0 || errno != EEXIST || attempt == 99) break;
    }
    return fd;
}

bool AtomicFileWriter::CanBegin(std::string& errorOut) {
    errorOut.clear();
    int attempt = 0;
    const int fd = CreateTemp(attempt);
    if (fd < 0) {
        errorOut = ErrnoText("cannot create " + temp_, errno);
    } else {
        files_->Close(fd);
        files_->Unlink(temp_.c_str());
    }
    if (attempt > 0) NameTemp(0);
    return fd >= 0;
}

bool AtomicFileWriter::Write(std::string_view data, std::string& errorOut) {
    errorOut.clear();
    FileSystem& files = *files_;
    int attempt = 0;
    const int fd = CreateTemp(attempt);
    const std::string& tmp = temp_;
    if (fd < 0) {
        errorOut = ErrnoText("cannot create " + tmp, errno);
        if (attempt > 0) NameTemp(0);
        return false;
    }
    // Unbuffered writes, so there is nothing to fflush; fsync puts the bytes on disk before
    // the rename makes them the file.
    bool ok = WriteAll(files, fd, data);
    if (!ok) errorOut = ErrnoText("cannot write " + tmp, errno);
    if (ok && Retried([&] { return files.Sync(fd); }) != 0) {
        ok = false;
        errorOut = ErrnoText("cannot sync " + tmp, errno);
    }
    if (!Closed(files, fd) && ok) {
        ok = false;
        errorOut = ErrnoText("cannot close " + tmp, errno);
    }
    if (ok && Retried([&] { return files.Rename(tmp.c_str(), path_.c_str()); }) != 0) {
        ok = false;
        errorOut = ErrnoText("cannot rename " + tmp + " to " + path_.string(), errno);
    }
    if (!ok) files.Unlink(tmp.c_str());
    if (attempt > 0) NameTemp(0);  // the usual name next time, once the clash is gone
    return ok && SyncDirectory(dir_, errorOut, files);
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

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes, std::string& errorOut,
                                         FileSystem& files, bool* callFailed) {
    errorOut.clear();
    bool failed = false;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer that never comes.
    int fd = Retried([&] { return files.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    std::optional<std::string> result;
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            errorOut = ErrnoText("cannot open", errno);
            failed = true;
        }
    } else {
        struct stat st {};
        if (files.Stat(fd, &st) != 0) {
            errorOut = ErrnoText("cannot stat", errno);
            failed = true;
        } else if (!S_ISREG(st.st_mode)) {
            errorOut = "not a regular file";
        } else if (std::uintmax_t(st.st_size) > maxBytes) {
            errorOut = "file too large (" + std::to_string(st.st_size) + " bytes)";
        } else {
            // The file may grow while it is read; the limit holds for what is read, too.
            std::string text;
            char buf[16384];
            for (;;) {
                ssize_t n = Retried([&] { return files.Read(fd, buf, sizeof buf); });
                if (n < 0) {
                    errorOut = ErrnoText("cannot read", errno);
                    failed = true;
                    break;
                }
                if (n == 0) {
                    result = std::move(text);
                    break;
                }
                text.append(buf, std::size_t(n));
                if (text.size() > maxBytes) {
                    errorOut = "file too large";
                    break;
                }
            }
        }
        files.Close(fd);  // read only: nothing of ours is lost if this fails
    }
    if (callFailed) *callFailed = failed;
    return result;
}

}  // namespace Corvala::Engine
