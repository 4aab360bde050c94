// dynamic_cast for components, remembered for each concrete kind. Lookups by kind (Get, the
// pointer handlers) meet the same few kinds again and again, and a dynamic_cast walks the
// class tree, comparing type names, every time; the answer for a kind never changes, so it
// is worked out once and then found by the address of the kind's type_info.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace Corvala::Engine {

template <class I, class C>
I* ComponentAs(C* c) {
    if (!c) return nullptr;
    struct Slot {
        const std::type_info* kind = nullptr;
        std::ptrdiff_t offset = 0;  // from the component to its I part, the same for every object of the kind
        bool is = false;
    };
    constexpr size_t kSlots = 128;  // more than the kinds of a game; a full table falls back to dynamic_cast
    static std::array<Slot, kSlots> slots;
    const std::type_info* kind = &typeid(*c);
    size_t h = (reinterpret_cast<std::uintptr_t>(kind) >> 4) % kSlots;
    for (size_t n = 0; n < kSlots; ++n, h = (h + 1) % kSlots) {
        Slot& s = slots[h];
        if (s.kind == kind) return s.is ? reinterpret_cast<I*>(reinterpret_cast<char*>(c) + s.offset) : nullptr;
        if (!s.kind) {
            I* i = dynamic_cast<I*>(c);
            s = {kind, i ? reinterpret_cast<char*>(i) - reinterpret_cast<char*>(c) : 0, i != nullptr};
            return i;
        }
    }
    return dynamic_cast<I*>(c);
}

}  // namespace Corvala::Engine
