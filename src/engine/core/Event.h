// Events without allocation per raise: class-wide ones, and those of one object.
//
// An event belongs to the class that declares it, and only that class raises it. A class-wide
// event is a static member, marked so; it keeps one list in each runtime, so two runtimes alive
// at once never hear each other's raises:
//     static inline Engine::Event<GameManager, int> OnSetPoint{"OnSetPoint", Engine::kClassWide};
// An event of one object (an interstitial's close) is a plain member, with its list in it:
//     Engine::Event<Interstitial> closed{"InterstitialClosed"};
// Anyone may subscribe. A registration is an instance pointer plus a member function fixed
// at compile time:
//     OnGameStart.Subscribe<&ColorManager::OnGameStart>(this);
// A component normally lists its registrations once, in a HandlerTable (below), and leaves
// making and dropping them to the engine.
//
// Subscribing appends; unsubscribing removes the latest equal registration (an absent one is
// no error). A raise walks the list as it stood when it began, so a handler that subscribes
// or unsubscribes (itself or others) mid-raise changes only later raises (EventList.h).
// Numbers are passed by value, anything else (a reward, an error) by reference.
#pragma once
#include <cassert>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "engine/core/EventList.h"

namespace Corvala::Engine {

class Component;

// Sees every raise that reaches a handler, before its handlers run (traces, replays).
// Arguments arrive as numbers: integers and floats keep their kind; an event with arguments
// of other kinds is reported by its name alone.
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
// The current runtime's observer, or null.
IEventObserver* CurrentEventObserver();

// Marks a static event as class-wide: its list lives in the current runtime.
struct ClassWide {};
inline constexpr ClassWide kClassWide{};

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
template <class A>
using EventPass = std::conditional_t<std::is_scalar_v<A>, A, const A&>;
}  // namespace Detail

template <class Owner, class... Args>
class Event {
    static_assert(std::is_class_v<Owner>, "an event's first parameter is the class that raises it");

public:
    explicit Event(const char* name) : name_(name) {}
    Event(const char* name, ClassWide) : name_(name), slot_(Detail::NextClassWideSlot()) {}
    // Not copied: a copy would hear through the original's registrations.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    const char* name() const { return name_; }
    bool classWide() const { return slot_ >= 0; }

    // The registration is keyed on the class that declares Method, so a table entry and a
    // hand-written call for the same handler always match.
    template <auto Method, class T>
    void Subscribe(T* obj) {
        Detail::EventList* list = Writable();
        assert(list && "a class-wide event is heard inside a runtime");
        if (list) list->Add(Key<Method>(obj));
    }

    template <auto Method, class T>
    void Unsubscribe(T* obj) {
        if (Detail::EventList* list = Writable()) list->Remove(Key<Method>(obj));
    }

    bool HasSubscribers() const { return Count() > 0; }
    int Count() const {
        const Detail::EventList* list = Readable();
        return list ? list->Count() : 0;
    }
    template <auto Method, class T>
    int CountOf(T* obj) const {
        const Detail::EventList* list = Readable();
        return list ? list->CountOf(Key<Method>(obj)) : 0;
    }

private:
    friend Owner;
    friend struct EventStandIn<Owner>;
    using Thunk = void (*)(void*, Detail::EventPass<Args>...);

    void Raise(Detail::EventPass<Args>... args) const {
        const Detail::EventList* list = Readable();
        if (!list) return;
        auto snapshot = list->Snapshot();  // keeps the list as it is through the raise
        if (!snapshot || snapshot->empty()) return;
        if (IEventObserver* o = CurrentEventObserver()) {
            if constexpr ((std::is_arithmetic_v<Args> && ...))
                o->OnRaise(name_, {ToArg(args)...});
            else
                o->OnRaise(name_, {});
        }
        for (const Detail::EventReg& r : *snapshot) reinterpret_cast<Thunk>(r.thunk)(r.obj, args...);
    }

    Detail::EventList* Writable() { return slot_ < 0 ? &own_ : Detail::ClassWideList(slot_); }
    const Detail::EventList* Readable() const { return slot_ < 0 ? &own_ : Detail::ClassWideList(slot_); }

    template <auto Method, class T>
    static Detail::EventReg Key(T* obj) {
        using C = typename Detail::MethodClass<decltype(Method)>::Type;
        C* target = obj;
        return {static_cast<void*>(target), reinterpret_cast<void (*)()>(&Call<Method, C>)};
    }

    template <auto Method, class C>
    static void Call(void* obj, Detail::EventPass<Args>... args) {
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
    int slot_ = -1;          // class-wide: the runtime's list of this number
    Detail::EventList own_;  // of one object: the list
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
