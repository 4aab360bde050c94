#include "engine/core/Object.h"

namespace Corvala::Engine {

namespace {
CloneContext* g_active = nullptr;
}

Object::Object() : core_(std::make_shared<ObjectCore>()) { core_->ptr = this; }
Object::Object(const Object& other) : name(other.name), core_(std::make_shared<ObjectCore>()) { core_->ptr = this; }
Object::~Object() { core_->ptr = nullptr; }

CloneContext* CloneContext::Active() { return g_active; }

void CloneContext::Begin() {
    pending_.clear();
    map_.clear();
    g_active = this;
}

void CloneContext::Finish() {
    g_active = nullptr;
    for (auto& p : pending_) p.fix(p.ref, *this);
    pending_.clear();
}

}  // namespace Corvala::Engine
