// An event of one ad object (an interstitial's close, the video's reward). Registrations are
// an object and a member function fixed at compile time, as with the class-wide events, but
// the arguments may be any type (a reward, an error), and each ad object has its own list.
//
// Only the owning class raises. A raise walks the list as it stood when it began, so a
// handler that subscribes or unsubscribes (itself or others) changes only later raises. The
// runtime's event observer hears each raise by name.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Event.h"

namespace Corvala::Engine::Ads {

template <class Owner, class... Args>
class AdEvent {
public:
    explicit AdEvent(const char* name) : name_(name) {}
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    const char* name() const { return name_; }

    template <auto Method, class T>
    void Subscribe(T* obj) {
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        next->push_back(Key<Method>(obj));
        list_ = std::move(next);
    }

    // Removes the latest equal registration; an absent one is no error.
    template <auto Method, class T>
    void Unsubscribe(T* obj) {
        if (!list_) return;
        const Reg key = Key<Method>(obj);
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == key) {
                auto next = std::make_shared<List>(*list_);
                next->erase(next->begin() + long(i));
                list_ = std::move(next);
                return;
            }
        }
    }

    template <auto Method, class T>
    int CountOf(T* obj) const {
        if (!list_) return 0;
        const Reg key = Key<Method>(obj);
        int n = 0;
        for (const Reg& r : *list_) n += r == key;
        return n;
    }
    int Count() const { return list_ ? int(list_->size()) : 0; }

private:
    friend Owner;

    void Raise(const Args&... args) const {
        std::shared_ptr<const List> snapshot = list_;
        if (!snapshot || snapshot->empty()) return;
        if (IEventObserver* o = CurrentEventObserver()) o->OnRaise(name_, {});
        for (const Reg& r : *snapshot) r.thunk(r.obj, args...);
    }

    struct Reg {
        void* obj;
        void (*thunk)(void*, const Args&...);
        bool operator==(const Reg&) const = default;
    };
    using List = std::vector<Reg>;

    template <auto Method, class T>
    static Reg Key(T* obj) {
        using C = typename Engine::Detail::MethodClass<decltype(Method)>::Type;
        C* target = obj;
        return {static_cast<void*>(target), &Thunk<Method, C>};
    }
    template <auto Method, class C>
    static void Thunk(void* obj, const Args&... args) {
        (static_cast<C*>(obj)->*Method)(args...);
    }

    const char* name_;
    std::shared_ptr<const List> list_;
};

}  // namespace Corvala::Engine::Ads
