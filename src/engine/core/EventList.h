// The registrations of one event, whatever its arguments: what `Event` keeps, in itself for
// an event of one object, in each runtime for a class-wide one.
//
// A raise walks the list as it stood when it began (`Snapshot`), so a change made while a raise
// holds the list replaces it whole and any other change edits it in place. The copy is made
// in a spare, the list a raise held last time, so that handlers that subscribe or leave during
// a raise (a run starting on a tap) and pooled objects that come and go between raises cost
// no allocation once the list has grown.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace Corvala::Engine::Detail {

// An object and the function that calls its handler, cast to one type for keeping; the event
// casts the function back to its own arguments before calling it.
struct EventReg {
    void* obj;
    void (*thunk)();
    bool operator==(const EventReg&) const = default;
};

class EventList {
public:
    using List = std::vector<EventReg>;

    EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;
    EventList(EventList&&) noexcept = default;
    EventList& operator=(EventList&&) noexcept = default;

    void Add(EventReg reg);
    // Removes the latest equal registration; an absent one is no error.
    void Remove(EventReg reg);
    int Count() const { return list_ ? int(list_->size()) : 0; }
    int CountOf(EventReg reg) const;
    // Kept alive by the raise that holds it.
    std::shared_ptr<const List> Snapshot() const { return list_; }

private:
    List& Writable();
    static constexpr std::size_t kRoom = 8;

    std::shared_ptr<List> list_;
    std::shared_ptr<List> spare_;  // not the list; held by a raise, or free for the next copy
};

// The current runtime's list for a class-wide event's slot; null with no runtime.
EventList* ClassWideList(int slot);
// A slot for each class-wide event, handed out as the events are made.
int NextClassWideSlot();
int ClassWideSlotCount();

}  // namespace Corvala::Engine::Detail
