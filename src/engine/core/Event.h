// Class-wide events without allocation per raise.
//
// A registration is an instance pointer plus a member function fixed at compile time:
//     OnGameStart.Subscribe<&ColorManager::OnGameStart>(this);
// Subscribing appends; unsubscribing removes the latest equal registration; both replace
// the list whole, and a raise walks the list as it stood when it began, so a handler that
// unsubscribes itself (or others) mid-raise changes only later raises.
#pragma once
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace Corvala::Engine {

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

template <class... Args>
class Event {
public:
    constexpr Event() = default;
    explicit constexpr Event(const char* name) : name_(name) {}
    const char* name() const { return name_; }

    template <auto Method, class T>
    void Subscribe(T* obj) {
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        next->push_back({obj, &Thunk<Method, T>});
        list_ = std::move(next);
    }

    template <auto Method, class T>
    void Unsubscribe(T* obj) {
        if (!list_) return;
        Reg key{obj, &Thunk<Method, T>};
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == key) {
                auto next = std::make_shared<List>(*list_);
                next->erase(next->begin() + long(i));
                list_ = next->empty() ? nullptr : std::move(next);
                return;
            }
        }
    }

    bool HasSubscribers() const { return list_ && !list_->empty(); }
    int Count() const { return list_ ? int(list_->size()) : 0; }
    void Clear() { list_.reset(); }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = list_;  // keeps the list alive through the raise
        if (!snapshot) return;
        if (IEventObserver* o = CurrentEventObserver()) o->OnRaise(name_, {ToArg(args)...});
        for (const Reg& r : *snapshot) r.thunk(r.obj, args...);
    }

private:
    struct Reg {
        void* obj;
        void (*thunk)(void*, Args...);
        bool operator==(const Reg&) const = default;
    };
    using List = std::vector<Reg>;

    template <auto Method, class T>
    static void Thunk(void* obj, Args... args) {
        (static_cast<T*>(obj)->*Method)(args...);
    }

    template <class A>
    static EventArg ToArg(A a) {
        if constexpr (std::is_integral_v<A>)
            return {true, static_cast<long long>(a), 0.f};
        else
            return {false, 0, static_cast<float>(a)};
    }

    const char* name_ = "";
    std::shared_ptr<const List> list_;
};

}  // namespace Corvala::Engine
