/*
 * Appends a recording to a file as its scenes end. Open writes the header first, Attach routes a
 * recorder's finished scenes to Write, and Close tells how it all went. Write reports nothing
 * itself: a failure is remembered in failed_ and errno_ until Close is called.
 */
#include "app/core/ReplayFileWriter.h"

#include <cerrno>
#include <cstring>

#include "app/core/World.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

ReplayFileWriter::~ReplayFileWriter() {
    if (file_) std::fclose(file_);
}

bool ReplayFileWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write replay file " + Engine::EscapedLine(path, 120) + " (" + std::strerror(errno) + ")";
        return false;
    }
    Write(ReplayFileHeader());
    return true;
}

bool ReplayFileWriter::OpenIfNamed(const std::string& path) {
    if (path.empty()) return true;
    std::string error;
    if (Open(path, error)) return true;
    std::fprintf(stderr, "skerrit: %s\n", error.c_str());
    return false;
}

void ReplayFileWriter::Attach(ReplayRecorder& recorder) {
    // The handler holds this, so the writer must outlive the recorder's use of it. It replaces the
    // handler set before, so a ReplayKeeper, which chains to the one it finds, has to be made
    // after this.
    recorder.sceneEnded = [this](const std::vector<uint8_t>& block) { Write(block); };
}

std::unique_ptr<ReplayRecorder> ReplayFileWriter::RecorderFor(World& world) {
    if (!file_) return nullptr;
    auto recorder = std::make_unique<ReplayRecorder>(world);
    Attach(*recorder);
    return recorder;
}

void ReplayFileWriter::Write(const std::vector<uint8_t>& bytes) {
    // After one failed write nothing more is appended, so no later scene follows a gap.
    if (!file_ || failed_) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
        failed_ = true;
        // A short write may leave errno at 0, and EIO then stands in so that the message has a
        // reason.
        errno_ = errno ? errno : EIO;
    }
}

bool ReplayFileWriter::Close(std::string& error) {
    if (!file_) return !failed_;
    errno = 0;
    // An earlier write's errno_ is kept over the one from closing.
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
    file_ = nullptr;
    if (failed_) error = "cannot write the replay to " + Engine::EscapedLine(path_, 120) + ": " + std::strerror(errno_);
    return !failed_;
}

}  // namespace Corvala::Skerrit::App
