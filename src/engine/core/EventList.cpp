#include "engine/core/EventList.h"

#include <atomic>

namespace Corvala::Engine::Detail {

namespace {
// Class-wide events are made before main, but a test may make one later; counted safely either way.
std::atomic<int> g_slots{0};
}  // namespace

int NextClassWideSlot() { return g_slots.fetch_add(1, std::memory_order_relaxed); }
int ClassWideSlotCount() { return g_slots.load(std::memory_order_relaxed); }

void EventList::Add(EventReg reg) {
    Writable().push_back(reg);
    // The spare keeps as much room as the list, for the copy a change during a raise makes.
    if (spare_.use_count() == 1 && spare_->capacity() < list_->capacity()) spare_->reserve(list_->capacity());
}

void EventList::Remove(EventReg reg) {
    if (!list_) return;
    for (std::size_t i = list_->size(); i-- > 0;) {
        if ((*list_)[i] == reg) {
            List& list = Writable();
            list.erase(list.begin() + long(i));
            return;
        }
    }
}

int EventList::CountOf(EventReg reg) const {
    int n = 0;
    if (list_)
        for (const EventReg& r : *list_) n += r == reg;
    return n;
}

// The list to change: this one while no raise holds it, else a copy that replaces it.
EventList::List& EventList::Writable() {
    if (!list_) {
        list_ = std::make_shared<List>();
        list_->reserve(kRoom);
        spare_ = std::make_shared<List>();
        spare_->reserve(kRoom);
    } else if (list_.use_count() > 1) {
        if (spare_.use_count() == 1)
            spare_->assign(list_->begin(), list_->end());
        else
            spare_ = std::make_shared<List>(*list_);
        std::swap(list_, spare_);
    }
    return *list_;
}

}  // namespace Corvala::Engine::Detail
