// Files replaced whole, for data that must survive a kill or a power cut at any moment: a
// reader finds the old text or the new one, never a mix. POSIX.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/store/FileSystem.h"

namespace Corvala::Engine {

// Writes "<path>.tmp-<pid>" in path's folder (which must exist), fsyncs it, renames it over
// path and fsyncs the folder. The temp file is made fresh (O_CREAT | O_EXCL | O_NOFOLLOW,
// mode 0600): whatever already has its name, a link planted there included, is never
// written through; another name "<path>.tmp-<pid>-<n>" is taken instead. On failure: false
// with errorOut set, the temp file removed and the old file untouched (unless only the last
// folder sync failed: the new file is in place but may not yet be on disk). A call that
// reports EINTR is made again; any other failure of any call fails the write.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, std::string& errorOut,
                         FileSystem& files = FileSystem::Posix());

// The same for one path written again and again: the names are made once, so a write
// allocates nothing unless it fails.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path, FileSystem& files = FileSystem::Posix());
    bool Write(std::string_view data, std::string& errorOut);
    // Whether a write could begin: its temp file is made and removed again.
    bool CanBegin(std::string& errorOut);
    const std::filesystem::path& path() const { return path_; }

private:
    void NameTemp(int attempt);
    int CreateTemp(int& attempt);
    FileSystem* files_;
    std::filesystem::path path_, dir_;
    std::string temp_;
    pid_t pid_ = 0;
};

// Removes the temp files that WriteFileAtomically left next to path in processes that were
// killed mid-write (their process no longer exists), plain files and links alike. Those of
// live processes stay.
void RemoveStaleTempFiles(const std::filesystem::path& path);

// The whole file. nullopt with an empty errorOut: there is none (ENOTDIR counts: a parent is a
// plain file). nullopt with errorOut set: it cannot be read, is not a regular file or is
// larger than maxBytes; callFailed (when given) then says whether a call failed (open, fstat,
// read: the file may be fine and another try may read it) rather than the file being what
// it is. Never blocks on a pipe or a device: opening one does not wait for a writer, and it
// is refused before anything is read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& errorOut,
                                         FileSystem& files = FileSystem::Posix(), bool* callFailed = nullptr);

// fsync of a folder, so that a rename in it is on disk. File systems that cannot (EINVAL,
// ENOTSUP) count as success.
bool SyncDirectory(const std::filesystem::path& dir, std::string& errorOut, FileSystem& files = FileSystem::Posix());

// Creates dir and any missing folder above it, syncing the folder that holds each one it
// makes, so the new folder is on disk before anything is saved in it. syncAll syncs the
// holder of every folder on the way, made now or before (after a failure that may have left a
// folder made but not synced).
bool CreateFolders(const std::filesystem::path& dir, std::string& errorOut, FileSystem& files = FileSystem::Posix(),
                   bool syncAll = false);

}  // namespace Corvala::Engine
