// An output file that replaces its path only once it is complete: it is written under a
// temporary name beside the path (O_EXCL, the process id and a count in the name) and takes
// the name in Commit, so a failure, a full disk or a kill part way leaves any older file
// under that name whole. Through a symbolic link the file it names is replaced and the link
// stays; a device or a pipe (/dev/stdout, a FIFO) has no file to replace and is written into.
#pragma once
#include <cstdio>
#include <string>

namespace Corvala::Skerrit::App {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();  // not committed: the temporary file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False with why set when no file can be made there.
    bool Open(const std::string& path, std::string& why);
    std::FILE* file() const { return file_; }
    // Flushes and closes the file and gives it its name; false with why set when any of that
    // failed (then the older file stays).
    bool Commit(std::string& why);

    // Whether a file could be made for path, asked before any work goes into it: the very
    // temporary file is made and removed again. A device or a pipe passes as it is.
    static bool CanCreate(const std::string& path, std::string& why);

private:
    std::FILE* file_ = nullptr;
    std::string temp_, target_;  // temp_ empty: written in place
};

}  // namespace Corvala::Skerrit::App
