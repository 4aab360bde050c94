/*
 * Forwards each call unchanged to its POSIX function and keeps no state, so descriptors stay plain
 * ints that the caller must check and close.
 */
#include "engine/store/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace Corvala::Engine {

FileSystem::~FileSystem() = default;

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystem::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t FileSystem::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileSystem::Stat(int fd, struct stat* out) { return ::fstat(fd, out); }
int FileSystem::Sync(int fd) { return ::fsync(fd); }
int FileSystem::Close(int fd) { return ::close(fd); }
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::Unlink(const char* path) { return ::unlink(path); }
int FileSystem::MakeFolder(const char* path, mode_t mode) { return ::mkdir(path, mode); }
// A lock held elsewhere gives -1 with EWOULDBLOCK. Closing the last descriptor of that open file
// releases the lock.
int FileSystem::Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

FileSystem& FileSystem::Posix() {
    // Built on the first call, and just once even when threads race for it.
    static FileSystem posix;
    return posix;
}

}  // namespace Corvala::Engine
