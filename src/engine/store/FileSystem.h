// The system calls that loading and saving make, behind one small interface, so that a test
// can make any one of them fail (a full disk, a bad block, a folder made read-only) and see
// what the store does. Each call returns what the POSIX call returns and leaves errno set on
// failure; none retries on EINTR, so the callers' retries are tested too.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace Corvala::Engine {

class FileSystem {
public:
    virtual ~FileSystem();
    virtual int Open(const char* path, int flags, mode_t mode = 0);
    virtual ssize_t Read(int fd, void* buffer, std::size_t size);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Stat(int fd, struct stat* out);  // fstat
    virtual int Sync(int fd);                    // fsync
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int MakeFolder(const char* path, mode_t mode);  // mkdir
    virtual int Lock(int fd);  // an exclusive lock that does not wait: flock(LOCK_EX | LOCK_NB)

    // The real one, for the whole process.
    static FileSystem& Posix();
};

// A call interrupted by a signal did nothing: make it again.
template <class Call>
auto Retried(Call call) {
    decltype(call()) r;
    do r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace Corvala::Engine
