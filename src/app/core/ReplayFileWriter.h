#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/core/ReplayRecorder.h"

namespace Corvala::Skerrit::App {

// --record FILE: the header, then every scene a recorder ends, appended and flushed as it
// ends, so that a run cut short keeps its finished scenes.
class ReplayFileWriter {
public:
    ~ReplayFileWriter();
    // Creates (or empties) the file and writes the header; false with one line in error.
    bool Open(const std::string& path, std::string& error);
    // The command line's form: nothing to do without a path; a file that cannot be made is
    // said in one line on standard error.
    bool OpenIfNamed(const std::string& path);
    void Attach(ReplayRecorder& recorder);
    // A recorder of the world whose scenes go to this file; none when no file is open.
    std::unique_ptr<ReplayRecorder> RecorderFor(World& world);
    // False with one line in error when any write failed.
    bool Close(std::string& error);

private:
    void Write(const std::vector<uint8_t>& bytes);
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
    int errno_ = 0;
};
}  // namespace Corvala::Skerrit::App
