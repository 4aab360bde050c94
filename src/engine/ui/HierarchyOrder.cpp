#include "engine/ui/HierarchyOrder.h"

#include <vector>

#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

namespace {

constexpr int kShallow = 32;

// The chain from the root down to `o`, into `out` (root first); its length.
int Chain(const SceneObject* o, const SceneObject** out, int cap) {
    int n = 0;
    for (const SceneObject* p = o; p; p = p->parent()) ++n;
    if (n > cap) return n;
    int i = n;
    for (const SceneObject* p = o; p; p = p->parent()) out[--i] = p;
    return n;
}

bool Before(const SceneObject* const* ca, int na, const SceneObject* const* cb, int nb) {
    int i = 0;
    while (i < na && i < nb && ca[i] == cb[i]) ++i;
    if (i == na || i == nb) return na < nb;  // an ancestor comes first
    return ca[i]->indexAmongSiblings() < cb[i]->indexAmongSiblings();
}

}  // namespace

bool HierarchyBefore(const SceneObject* a, const SceneObject* b) {
    if (a == b) return false;
    const SceneObject* ca[kShallow];
    const SceneObject* cb[kShallow];
    int na = Chain(a, ca, kShallow), nb = Chain(b, cb, kShallow);
    if (na <= kShallow && nb <= kShallow) return Before(ca, na, cb, nb);
    // Deep trees: the same walk with room on the heap.
    std::vector<const SceneObject*> va(static_cast<size_t>(na)), vb(static_cast<size_t>(nb));
    Chain(a, va.data(), na);
    Chain(b, vb.data(), nb);
    return Before(va.data(), na, vb.data(), nb);
}

}  // namespace Corvala::Engine
