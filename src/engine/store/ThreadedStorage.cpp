#include "engine/store/ThreadedStorage.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/store/Utf8.h"

namespace Corvala::Engine {

ThreadedStorage::ThreadedStorage(std::unique_ptr<IStorageBackend> inner)
    : inner_(inner ? std::move(inner) : std::make_unique<MemoryStorage>()), thread_([this] { Run(); }) {
    // Room for a settings text from the start, as the store keeps for its own: the first
    // saves in play allocate nothing.
    std::unique_lock lock(mutex_);
    pending_.reserve(4096);
    writing_.reserve(4096);
}

ThreadedStorage::~ThreadedStorage() {
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();  // the thread drains what is pending before it stops
    if (!lastFailed_) return;
    // One more try for the last text, so a quit after a passing failure still saves.
    std::string error;
    if (inner_->Save(writing_, error) || failureReported_) return;
    Log::Error(PrintableLine("settings: cannot save " + inner_->Describe() + " (" + error + ")", 600));
}

void ThreadedStorage::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return hasPending_ || stop_; });
        if (!hasPending_) return;  // stopping, and nothing is left to write
        std::swap(pending_, writing_);
        hasPending_ = false;
        busy_ = true;
        lock.unlock();
        const bool ok = inner_->Save(writing_, threadError_);
        lock.lock();
        busy_ = false;
        if (ok) {
            lastFailed_ = false;
        } else {
            if (!lastFailed_) failureReported_ = false;  // a new run of failures, not yet told
            lastFailed_ = true;
            lastError_ = threadError_;
        }
        done_.notify_all();
    }
}

bool ThreadedStorage::Save(const std::string& data, std::string& errorOut) {
    errorOut.clear();
    bool ok = true;
    {
        std::unique_lock lock(mutex_);
        if (lastFailed_) {
            failureReported_ = true;
            errorOut = lastError_;
            ok = false;
        }
        pending_.assign(data);
        hasPending_ = true;
    }
    wake_.notify_one();
    return ok;
}

bool ThreadedStorage::Wait(std::string& errorOut) {
    errorOut.clear();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !hasPending_ && !busy_; });
    if (!lastFailed_) return true;
    errorOut = lastError_;
    return false;
}

bool ThreadedStorage::LastSaveFailed() {
    std::unique_lock lock(mutex_);
    return lastFailed_;
}

LoadResult ThreadedStorage::Load() {
    std::string ignored;
    Wait(ignored);
    return inner_->Load();
}

LoadResult ThreadedStorage::LoadLastGood() {
    std::string ignored;
    Wait(ignored);
    return inner_->LoadLastGood();
}

bool ThreadedStorage::SetAside(std::string& infoOut) {
    std::string ignored;
    Wait(ignored);
    return inner_->SetAside(infoOut);
}

}  // namespace Corvala::Engine
