// Files replaced whole, for data that must survive a kill or a power cut at any moment: a
// reader finds the old text or the new one, never a mix. POSIX.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Corvala::Engine {

// Writes "<path>.tmp-<pid>" in path's folder (which must exist), fsyncs it, renames it over
// path and fsyncs the folder. On failure: false with errorOut set, the temp file removed and
// the old file untouched (unless only the last folder sync failed: the new file is in place
// but may not yet be on disk).
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data, std::string& errorOut);

// Removes the temp files that WriteFileAtomically left next to path in processes that were
// killed mid-write (their process no longer exists). Those of live processes stay.
void RemoveStaleTempFiles(const std::filesystem::path& path);

// The whole file. nullopt with an empty errorOut: there is none (ENOTDIR counts: a parent is a
// plain file). nullopt with errorOut set: it cannot be read, is not a regular file or is
// larger than maxBytes.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         std::string& errorOut);

// fsync of a folder, so that a rename in it is on disk. File systems that cannot (EINVAL,
// ENOTSUP) count as success.
bool SyncDirectory(const std::filesystem::path& dir, std::string& errorOut);

}  // namespace Corvala::Engine
