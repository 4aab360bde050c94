// Where objects stand in the scene's hierarchy, depth first: parents before their children,
// siblings in order, roots in order. Draw order ties and pointer rays follow it.
#pragma once

namespace Corvala::Engine {

class SceneObject;

// True when `a` comes before `b` depth first (false for the same object).
bool HierarchyBefore(const SceneObject* a, const SceneObject* b);

}  // namespace Corvala::Engine
