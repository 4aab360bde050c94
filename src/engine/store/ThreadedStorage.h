// A backend that saves on a thread of its own, for hosts whose frames must not wait for the
// disk: a flush with fsync takes from half a millisecond to over ten on a busy disk.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/store/StorageBackend.h"

namespace Corvala::Engine {

// Save hands the text to the writer thread and returns at once; the thread writes it through
// the inner backend. Each text is the whole file, so a text the thread has not begun is
// replaced by a newer one. The promise stays the inner backend's: once a write completes its
// text is on disk, and a kill leaves the old file or the new one.
// While the newest write the thread finished has failed, every Save answers false (with the
// error) and hands its own text over all the same, so the next write tries again; only a
// write that really landed makes Save answer true again. Wait() returns once everything
// handed over is written or has failed. Destruction waits too (a quit loses nothing) and, when
// the last write failed, tries it once more here and logs one Log::Error line if that fails
// and no Save reported the failure.
// Load, LoadLastGood, SetAside and Describe run on the caller's thread, after waiting.
class ThreadedStorage : public IStorageBackend {
public:
    explicit ThreadedStorage(std::unique_ptr<IStorageBackend> inner);
    ~ThreadedStorage() override;
    ThreadedStorage(const ThreadedStorage&) = delete;
    ThreadedStorage& operator=(const ThreadedStorage&) = delete;

    LoadResult Load() override;
    LoadResult LoadLastGood() override;
    bool Save(const std::string& data, std::string& errorOut) override;
    bool SetAside(std::string& infoOut) override;
    std::string Describe() const override { return inner_->Describe(); }
    bool LastSaveFailed() override;

    // Waits for the writes handed over; false with errorOut set when the last one failed.
    bool Wait(std::string& errorOut);
    IStorageBackend& inner() { return *inner_; }

private:
    void Run();

    std::unique_ptr<IStorageBackend> inner_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::string pending_, writing_;  // swapped, so their capacity is kept
    bool hasPending_ = false, busy_ = false, stop_ = false;
    bool lastFailed_ = false, failureReported_ = true;
    std::string lastError_, threadError_;
    std::thread thread_;
};

}  // namespace Corvala::Engine
