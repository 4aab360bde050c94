// The persistent settings: a map from key text to a signed 32-bit integer or a text, kept by a
// storage backend as a document in the app's own format. Main thread only.
// This header also brings the backends and the Prefs facade, which most callers want with it.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/Prefs.h"
#include "engine/store/SettingsDocument.h"
#include "engine/store/StorageBackend.h"

namespace Corvala::Engine {

// Thrown by WriteInt/WriteText for a key or text that is not valid UTF-8 (the file could not
// hold it); the store is left unchanged.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    using Value = SettingsValue;

    // formatTag: the tag of the app's documents (see SettingsDocument.h); it must be non-empty
    // valid UTF-8, else std::invalid_argument. With no backend the store keeps to memory.
    SettingsStore(std::unique_ptr<IStorageBackend> backend, std::string formatTag);

    // Reads the backend once; later calls only repeat the first result. Every other operation
    // loads first if needed, so an early write can never wipe the file. Never throws.
    // Each of these gives one Log::Error line:
    // - A text that is no settings document (not JSON, cut short, another format tag or
    //   version, the wrong shape, not a regular file) is set aside and the store starts from
    //   the backend's last good copy (dirty, so the next flush puts the file back), or empty.
    // - A text that cannot be read (a failing call) or set aside, or a backend that another
    //   copy of the game saves through: the store runs in memory (on the defaults, or on what
    //   the other copy saved) and no flush writes anything in this run.
    // A single bad value (neither an integer nor a text, nested or not, a number no double
    // holds, or an integer outside 32 bits) gives one short Log::Error line and is dropped; the rest are kept and the
    // store is dirty, so the next flush rewrites the file without it (the file is not set aside: it still holds the
    // good values). Returns true when the store holds everything that was stored (or nothing was stored yet).
    bool Load();

    // Room for the first writes of new keys is made as the store loads: a key of up to
    // kKeyRoom bytes, and a text of up to kTextRoom, written first in play allocates nothing
    // for the first kRoomAhead of them. Nothing is stored until written.
    static constexpr std::size_t kRoomAhead = 8;
    static constexpr std::size_t kKeyRoom = 32;
    static constexpr std::size_t kTextRoom = 64;

    // A key holding the other type reads as the default, with one Log::Error line for the key.
    int ReadInt(const std::string& key, int def = 0) const;
    std::string ReadText(const std::string& key, const std::string& def = "") const;
    bool Has(const std::string& key) const;
    void WriteInt(const std::string& key, int value);
    // An existing text is overwritten in place: its string keeps its room.
    void WriteText(const std::string& key, std::string_view value);

    // Writes the whole map, serialised into a buffer kept from one flush to the next: a flush
    // builds no tree and, once the buffer has grown, allocates nothing. Skips the write
    // (returns true) when nothing changed since the last load or successful flush. On failure
    // stays dirty and returns false; the first failure of a run of them logs one Log::Error
    // line, and the flush that works again one Log::Info line, so a full disk or a read-only
    // folder does not repeat itself at every pickup. With a backend that saves later (see
    // ThreadedStorage), a flush fails while the newest write it knows of failed, even when
    // nothing changed since. A store that runs in memory (see Load) writes nothing and
    // returns false, without a line.
    bool Flush();
    bool Dirty() const { return dirty_; }
    // This run writes nothing (see Load): what else the app keeps beside the saves stays in
    // memory too.
    bool KeepsToMemory() const {
        EnsureLoaded();
        return memoryOnly_;
    }

    // All entries in key order (deterministic, for traces).
    const std::map<std::string, Value>& Entries() const;
    IStorageBackend& Backend() { return *backend_; }

private:
    void EnsureLoaded() const;
    void Set(const std::string& key, Value value);
    // Adds a key that is not there yet, into room made ahead when some is left.
    void Add(const std::string& key, std::int32_t value);
    void Add(const std::string& key, std::string_view text);
    SettingsValues::node_type Room(const std::string& key);
    void WrongType(const std::string& key, const char* what) const;

    std::unique_ptr<IStorageBackend> backend_;
    std::string formatTag_;
    mutable SettingsValues values_;
    mutable std::vector<SettingsValues::node_type> room_;  // entries made ahead, not yet in values_
    mutable bool loaded_ = false, loadedClean_ = true, dirty_ = false;
    mutable bool memoryOnly_ = false;          // nothing may be written in this run
    bool failing_ = false;                     // the last flush failed
    mutable std::set<std::string> wrongType_;  // keys read as the other type, said once
    std::string text_, error_;                 // kept across flushes for their capacity
};

}  // namespace Corvala::Engine
