// Class-wide events without allocation per raise.
//
// An event belongs to the class that declares it, and only that class raises or clears it:
//     static inline Engine::Event<GameManager, int> OnSetPoint{"OnSetPoint"};
// Anyone may subscribe. A registration is an instance pointer plus a member function fixed
// at compile time:
//     OnGameStart.Subscribe<&ColorManager::OnGameStart>(this);
// A component normally lists its registrations once, in a HandlerTable (below), and leaves
// making and dropping them to the engine.
//
// Subscribing appends; unsubscribing removes the latest equal registration (an absent one is
// no error). A raise walks the list as it stood when it began, so a handler that unsubscribes
// itself (or others) mid-raise changes only later raises: a change made while a raise holds
// the list replaces it whole, any other change edits it in place, so pooled objects that
// come and go between raises cost no allocation once the list has grown.
#pragma once
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace Corvala::Engine {

class Component;

// Sees every raise, before its handlers run (traces, replays). Arguments arrive as
// numbers: integers and floats keep their kind.
struct EventArg {
    bool isInt;
    long long i;
    float f;
};
class IEventObserver {
public:
    virtual ~IEventObserver() = default;
    virtual void OnRaise(const char* eventName, std::initializer_list<EventArg> args) = 0;
};
// The running runtime's observer, or null.
IEventObserver* CurrentEventObserver();

// Declared only. Tests define it to raise an owner's events when the owner's own raisers
// would drag in more of the game than the test is about.
template <class Owner>
struct EventStandIn;

namespace Detail {
template <class M>
struct MethodClass;
template <class R, class C, class... A>
struct MethodClass<R (C::*)(A...)> {
    using Type = C;
};
template <class R, class C, class... A>
struct MethodClass<R (C::*)(A...) noexcept> {
    using Type = C;
};
}  // namespace Detail

template <class Owner, class... Args>
class Event {
    static_assert(std::is_class_v<Owner>, "an event's first parameter is the class that raises it");

public:
    constexpr Event() = default;
    explicit constexpr Event(const char* name) : name_(name) {}
    const char* name() const { return name_; }

    // The registration is keyed on the class that declares Method, so a table entry and a
    // hand-written call for the same handler always match.
    template <auto Method, class T>
    void Subscribe(T* obj) {
        Writable().push_back(Key<Method>(obj));
        // The spare keeps as much room as the list, for the copy a change during a raise makes.
        if (spare_.use_count() == 1 && spare_->capacity() < list_->capacity()) spare_->reserve(list_->capacity());
    }

    template <auto Method, class T>
    void Unsubscribe(T* obj) {
        if (!list_) return;
        const Reg key = Key<Method>(obj);
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == key) {
                List& list = Writable();
                list.erase(list.begin() + long(i));
                return;
            }
        }
    }

    bool HasSubscribers() const { return list_ && !list_->empty(); }
    int Count() const { return list_ ? int(list_->size()) : 0; }

private:
    friend Owner;
    friend struct EventStandIn<Owner>;

    void Clear() { list_.reset(); }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = list_;  // keeps the list as it is through the raise
        if (!snapshot || snapshot->empty()) return;
        if (IEventObserver* o = CurrentEventObserver()) o->OnRaise(name_, {ToArg(args)...});
        for (const Reg& r : *snapshot) r.thunk(r.obj, args...);
    }

    struct Reg {
        void* obj;
        void (*thunk)(void*, Args...);
        bool operator==(const Reg&) const = default;
    };
    using List = std::vector<Reg>;

    // The list to change: this one while no raise holds it, else a copy that replaces it.
    // The copy is made in the spare, the list a raise held last time, so that handlers that
    // subscribe or leave during a raise (a run starting on a tap) allocate nothing.
    List& Writable() {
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
    static constexpr size_t kRoom = 8;

    template <auto Method, class T>
    static Reg Key(T* obj) {
        using C = typename Detail::MethodClass<decltype(Method)>::Type;
        C* target = obj;
        return {static_cast<void*>(target), &Thunk<Method, C>};
    }

    template <auto Method, class C>
    static void Thunk(void* obj, Args... args) {
        (static_cast<C*>(obj)->*Method)(args...);
    }

    template <class A>
    static EventArg ToArg(A a) {
        if constexpr (std::is_integral_v<A>)
            return {true, static_cast<long long>(a), 0.f};
        else
            return {false, 0, static_cast<float>(a)};
    }

    const char* name_ = "";
    std::shared_ptr<List> list_;
    std::shared_ptr<List> spare_;  // not the list; held by a raise, or free for the next copy
};

// One line of a component's handler table: an event and the member function that hears it.
// Plain function pointers, fixed at compile time, so a table costs nothing to enable.
struct HandlerEntry {
    void (*connect)(Component*);
    void (*disconnect)(Component*);
};
using HandlerTable = std::span<const HandlerEntry>;

// On<&GameManager::OnGameStart, &ContinuousMove::DoMove>(): while enabled, the component
// hears OnGameStart with DoMove.
template <auto EventPtr, auto Method>
constexpr HandlerEntry On() {
    using C = typename Detail::MethodClass<decltype(Method)>::Type;
    struct Link {
        static void Connect(Component* c) {
            static_assert(std::is_base_of_v<Component, C>, "a handler table lists a component's own methods");
            EventPtr->template Subscribe<Method>(static_cast<C*>(c));
        }
        static void Disconnect(Component* c) { EventPtr->template Unsubscribe<Method>(static_cast<C*>(c)); }
    };
    return {&Link::Connect, &Link::Disconnect};
}

}  // namespace Corvala::Engine
