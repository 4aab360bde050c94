// A file system that makes chosen calls fail: call number n of the calls made from now on, or
// one call in k at random. It records every call (what it was and the path it was about), so
// a test can first run a clean load and save to list their calls, then fail each in turn.
#pragma once
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/store/FileSystem.h"

namespace Corvala::Testing {

class FaultyFileSystem : public Engine::FileSystem {
public:
    enum class Op { Open, Read, Write, Stat, Sync, Close, Rename, Unlink, MakeFolder, Lock };
    struct Call {
        Op op;
        std::string path;  // for a call on a descriptor: the path it was opened with
    };

    static const char* Name(Op op) {
        static const char* const kNames[] = {"open",  "read",   "write",  "fstat", "fsync",
                                             "close", "rename", "unlink", "mkdir", "flock"};
        return kNames[int(op)];
    }
    // What each call can report on a real disk.
    static std::vector<int> Errors(Op op) {
        switch (op) {
            case Op::Open: return {EIO, ENOSPC, EACCES, EMFILE, EINTR};
            case Op::Read: return {EIO, EINTR};
            case Op::Write: return {EIO, ENOSPC, EINTR};
            case Op::Stat: return {EIO};
            case Op::Sync: return {EIO, ENOSPC, EINTR};
            case Op::Close: return {EIO, EINTR};
            case Op::Rename: return {EIO, ENOSPC, EACCES};
            case Op::Unlink: return {EIO, EACCES};
            case Op::MakeFolder: return {EIO, ENOSPC, EACCES};
            case Op::Lock: return {ENOLCK, EINTR};
        }
        return {};
    }

    // Fails the call numbered n (0 is the next call) with err, once.
    void FailCall(long n, int err) {
        std::lock_guard lock(mutex_);
        failAt_ = count_ + n;
        failWith_ = err;
    }
    // Fails the first call of kind op about a path that ends with pathEnd, once.
    void FailFirst(Op op, std::string pathEnd, int err) {
        std::lock_guard lock(mutex_);
        firstOp_ = op;
        firstPathEnd_ = std::move(pathEnd);
        firstErr_ = err;
    }
    // Fails one call in oneIn, with one of the errors its kind can report.
    void FailAtRandom(unsigned seed, int oneIn) {
        std::lock_guard lock(mutex_);
        random_.seed(seed);
        oneIn_ = oneIn;
    }
    void Heal() {
        std::lock_guard lock(mutex_);
        failAt_ = -1;
        oneIn_ = 0;
        firstErr_ = 0;
    }
    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    long Injected() const {
        std::lock_guard lock(mutex_);
        return injected_;
    }

    int Open(const char* path, int flags, mode_t mode) override {
        if (Fails(Op::Open, path)) return -1;
        const int fd = FileSystem::Open(path, flags, mode);
        if (fd >= 0) {
            std::lock_guard lock(mutex_);
            paths_[fd] = path;
        }
        return fd;
    }
    ssize_t Read(int fd, void* b, std::size_t n) override {
        return Fails(Op::Read, fd) ? -1 : FileSystem::Read(fd, b, n);
    }
    ssize_t Write(int fd, const void* d, std::size_t n) override {
        return Fails(Op::Write, fd) ? -1 : FileSystem::Write(fd, d, n);
    }
    int Stat(int fd, struct stat* out) override { return Fails(Op::Stat, fd) ? -1 : FileSystem::Stat(fd, out); }
    // Counted, and failed when chosen, but not waited for: these tests look at the calls and
    // the files, not at what survives a power cut, and a real fsync takes milliseconds.
    int Sync(int fd) override { return Fails(Op::Sync, fd) ? -1 : 0; }
    int Close(int fd) override {
        const bool fail = Fails(Op::Close, fd);
        // A failing close still closes, as on Linux.
        FileSystem::Close(fd);
        return fail ? -1 : 0;
    }
    int Rename(const char* from, const char* to) override {
        return Fails(Op::Rename, from) ? -1 : FileSystem::Rename(from, to);
    }
    int Unlink(const char* path) override { return Fails(Op::Unlink, path) ? -1 : FileSystem::Unlink(path); }
    int MakeFolder(const char* path, mode_t mode) override {
        return Fails(Op::MakeFolder, path) ? -1 : FileSystem::MakeFolder(path, mode);
    }
    int Lock(int fd) override { return Fails(Op::Lock, fd) ? -1 : FileSystem::Lock(fd); }

private:
    bool Fails(Op op, int fd) {
        std::string path;
        {
            std::lock_guard lock(mutex_);
            auto it = paths_.find(fd);
            if (it != paths_.end()) path = it->second;
            if (op == Op::Close && it != paths_.end()) paths_.erase(it);
        }
        return Fails(op, path);
    }
    bool Fails(Op op, const std::string& path) {
        std::lock_guard lock(mutex_);
        calls_.push_back({op, path});
        const long n = count_++;
        int err = 0;
        if (n == failAt_) {
            err = failWith_;
        } else if (firstErr_ && op == firstOp_ && path.size() >= firstPathEnd_.size() &&
                   path.compare(path.size() - firstPathEnd_.size(), firstPathEnd_.size(), firstPathEnd_) == 0) {
            err = firstErr_;
            firstErr_ = 0;
        } else if (oneIn_ > 0 && std::uniform_int_distribution<int>(1, oneIn_)(random_) == 1) {
            const std::vector<int> errs = Errors(op);
            err = errs[std::uniform_int_distribution<std::size_t>(0, errs.size() - 1)(random_)];
        }
        if (!err) return false;
        ++injected_;
        errno = err;
        return true;
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<int, std::string> paths_;
    long count_ = 0, failAt_ = -1, injected_ = 0;
    int failWith_ = 0, oneIn_ = 0, firstErr_ = 0;
    Op firstOp_ = Op::Open;
    std::string firstPathEnd_;
    std::mt19937 random_;
};

}  // namespace Corvala::Testing
