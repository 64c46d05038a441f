/*
 * Finds and calls the components that implement a handler interface, matched by dynamic_cast.
 * Destroyed components and disabled Behaviours are passed over; a component that is not a
 * Behaviour has no enabled state to check.
 */
#pragma once
// The templates of EventSystem (included by EventSystem.h).
#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"

namespace engine {

template <class Handler>
SceneObject* EventSystem::HandlerInParents(SceneObject* target) {
    for (SceneObject* o = target; o; o = o->GetTransform()->Parent() ? o->GetTransform()->Parent()->GetSceneObject() : nullptr) {
        // An inactive object is skipped, not a stop: the search goes on with its parents.
        if (!o->ActiveInHierarchy() || o->IsDestroyed()) continue;
        for (const auto& c : o->Components()) {
            if (c->IsDestroyed() || !dynamic_cast<Handler*>(c.get())) continue;
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && !b->Enabled()) continue;
            return o;
        }
    }
    return nullptr;
}

// Calls each matching component on the target, not just the first. They are collected beforehand
// because a call may change the component list. True means some were found, even if one vanished
// before its turn.
template <class Handler, class F>
bool EventSystem::Execute(SceneObject* target, F call) {
    if (!target || target->IsDestroyed() || !target->ActiveInHierarchy()) return false;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target->Components()) {
        if (c->IsDestroyed() || !dynamic_cast<Handler*>(c.get())) continue;
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !b->Enabled()) continue;
        handlers.emplace_back(c.get());
    }
    // A handler may destroy its object or others: each is looked up again.
    for (const auto& h : handlers)
        if (Component* c = h.get()) call(*dynamic_cast<Handler*>(c));
    return !handlers.empty();
}

template <class Handler, class F>
SceneObject* EventSystem::ExecuteHierarchy(SceneObject* target, F call) {
    SceneObject* o = HandlerInParents<Handler>(target);
    if (o) Execute<Handler>(o, call);
    return o;
}

}  // namespace engine
