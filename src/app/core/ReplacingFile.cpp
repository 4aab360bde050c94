/*
 * Writes a file under a temporary name beside its target and renames it into place on Commit, so
 * readers of the target never meet a half-written file. Open chooses the route: a device or pipe
 * is opened directly and leaves temp_ empty, anything else gets a temporary. A non-empty temp_
 * means there is still a file to remove, which the destructor does when Commit was not reached or
 * failed.
 */
#include "app/core/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Corvala::Skerrit::App {

namespace {

// A new file beside `path` that no one else is writing. Mode 0666 lets the umask decide, as
// for any file we create.
int CreateTemporary(const std::string& path, std::string& tempPath) {
    // The process id separates programs and the atomic counter separates threads and successive
    // files within one.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the open fail on an existing name instead of writing into it; that failure
        // alone leads to another attempt.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Through symbolic links to the file they name (which may not exist yet).
std::filesystem::path FollowLinks(const std::string& path) {
    std::filesystem::path target = path;
    struct stat st {};
    // The limit of 40 ends a loop of links; a target that does not exist yet ends the walk as
    // well.
    for (int hops = 0; hops < 40 && ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        // A relative link counts from the folder holding it: /a/link naming ../b/f becomes
        // /a/../b/f.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// stat follows links, so a link to a device counts as one; a missing path does not.
bool IsDeviceOrPipe(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    if (file_) std::fclose(file_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacingFile::Open(const std::string& path, std::string& why) {
    if (IsDeviceOrPipe(path)) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) why = std::string("cannot open it: ") + std::strerror(errno);
        return file_ != nullptr;
    }
    // Renaming onto a link would replace the link itself, so the target is resolved first.
    target_ = FollowLinks(path).string();
    const int fd = CreateTemporary(target_, temp_);
    if (fd < 0) {
        why = std::string("cannot create a file there: ") + std::strerror(errno);
        // No file was made under this name, so the destructor must not unlink it.
        temp_.clear();
        return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        why = std::string("cannot create a file there: ") + std::strerror(errno);
        ::close(fd);
        // temp_ stays set here, and the destructor removes the empty file.
        return false;
    }
    return true;
}

bool ReplacingFile::Commit(std::string& why) {
    if (!file_) {
        why = "nothing was opened";
        return false;
    }
    errno = 0;
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    // An earlier write may have failed without leaving errno set now; EIO then stands in, so the
    // reason is never "success".
    const int writeErrno = errno ? errno : EIO;
    const bool closed = std::fclose(file_) == 0;
    const int closeErrno = errno;
    // fclose ends the stream even when it fails, so the destructor must not close it again.
    file_ = nullptr;
    if (!written || !closed) {
        why = std::strerror(written ? closeErrno : writeErrno);
        return false;
    }
    if (temp_.empty()) return true;
    // Both names are in one folder, so the rename replaces the target in a single step.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        why = std::string("cannot put the file in place: ") + std::strerror(errno);
        return false;
    }
    // The temporary name is gone now; clearing it leaves the destructor nothing to unlink.
    temp_.clear();
    return true;
}

bool ReplacingFile::CanCreate(const std::string& path, std::string& why) {
    if (IsDeviceOrPipe(path)) return true;
    std::string tempPath;
    const int fd = CreateTemporary(FollowLinks(path).string(), tempPath);
    if (fd < 0) {
        why = std::string("cannot create a file there: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(tempPath.c_str());
    return true;
}

}  // namespace Corvala::Skerrit::App
