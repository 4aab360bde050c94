// A callable with inline storage only: never allocates. Captures larger than the
// capacity fail to compile, which keeps per-frame callbacks allocation-free.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Corvala::Engine {

// Keeps a copy of a callable in a buffer inside the object and reaches it through three plain
// function pointers, for calling, destroying and copying. Assign sets the pointers for the stored
// type, CopyFrom takes them over from another instance, and Reset destroys the callable and nulls
// them. A null call pointer marks the empty state.
template <class Sig, std::size_t Cap = 48>
class SmallFunction;

template <class R, class... A, std::size_t Cap>
class SmallFunction<R(A...), Cap> {
public:
    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}
    // Excludes SmallFunction itself; otherwise copying a non-const one would pick this template
    // and try to wrap it.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction>>>
    SmallFunction(F&& f) {
        Assign(std::forward<F>(f));
    }
    SmallFunction(const SmallFunction& o) { CopyFrom(o); }
    SmallFunction(SmallFunction&& o) noexcept { CopyFrom(o); }
    SmallFunction& operator=(const SmallFunction& o) {
        // Without this test, Reset would destroy the callable that is about to be copied.
        if (this != &o) {
            Reset();
            CopyFrom(o);
        }
        return *this;
    }
    // A move is a copy, so the source keeps its callable.
    SmallFunction& operator=(SmallFunction&& o) noexcept { return *this = static_cast<const SmallFunction&>(o); }
    SmallFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction>>>
    SmallFunction& operator=(F&& f) {
        Reset();
        Assign(std::forward<F>(f));
        return *this;
    }
    ~SmallFunction() { Reset(); }

    explicit operator bool() const { return call_ != nullptr; }
    // Must not be called while empty. The const_cast lets callables that change their own state
    // run through a const wrapper.
    R operator()(A... a) const { return call_(const_cast<unsigned char*>(buf_), std::forward<A>(a)...); }

    void Reset() {
        if (destroy_) destroy_(buf_);
        call_ = nullptr;
        destroy_ = nullptr;
        copy_ = nullptr;
    }

private:
    template <class F>
    void Assign(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= Cap, "capture too large for SmallFunction");
        static_assert(alignof(Fn) <= alignof(std::max_align_t));
        new (buf_) Fn(std::forward<F>(f));
        call_ = [](void* p, A... a) -> R { return (*static_cast<Fn*>(p))(std::forward<A>(a)...); };
        destroy_ = [](void* p) { static_cast<Fn*>(p)->~Fn(); };
        // Needs a copyable callable, so move-only captures do not compile.
        copy_ = [](void* dst, const void* src) { new (dst) Fn(*static_cast<const Fn*>(src)); };
    }
    // Expects this object to be empty, since the buffer is overwritten without destroying
    // anything.
    void CopyFrom(const SmallFunction& o) {
        if (!o.call_) return;
        o.copy_(buf_, o.buf_);
        call_ = o.call_;
        destroy_ = o.destroy_;
        copy_ = o.copy_;
    }

    alignas(std::max_align_t) unsigned char buf_[Cap]{};
    R (*call_)(void*, A...) = nullptr;
    void (*destroy_)(void*) = nullptr;
    void (*copy_)(void*, const void*) = nullptr;
};

}  // namespace Corvala::Engine
