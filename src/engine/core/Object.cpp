/*
 * Gives each object a core pointing back at it, and brackets a clone: Begin makes the context the
 * runtime's recorder, Finish ends that and redirects the recorded refs.
 */
#include "engine/core/Object.h"

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

Object::Object() : core_(std::make_shared<ObjectCore>()) { core_->ptr = this; }
Object::Object(const Object& other) : name(other.name), core_(std::make_shared<ObjectCore>()) { core_->ptr = this; }
Object::~Object() { core_->ptr = nullptr; }

void CloneContext::Begin() {
    pending_.clear();
    map_.clear();
    if (Runtime::HasCurrent()) Runtime::Current().SetCloning(this);
}

void CloneContext::Finish() {
    if (Runtime::HasCurrent() && Runtime::Current().cloning() == this) Runtime::Current().SetCloning(nullptr);
    // A ref to something outside the cloned hierarchy has no mapping and keeps its target.
    for (auto& p : pending_) p.fix(p.ref, *this);
    pending_.clear();
}

}  // namespace Corvala::Engine
