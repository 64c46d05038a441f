/*
 * Answers questions about a bound class by walking its base links depth first, adjusting the
 * object pointer at each link.
 */
#include "bind/ClassInfo.h"

namespace bindings {

void* ClassInfo::CastTo(void* ptr, const std::type_info& target) const {
    if (ptr == nullptr) return nullptr;
    if (*type == target) return ptr;
    for (const BaseLink& link : bases) {
        // The pointer is adjusted before the recursion because a base may lie at another offset in
        // the object; the first path that reaches the target wins.
        if (void* p = link.base->CastTo(link.up(ptr), target)) return p;
    }
    return nullptr;
}

bool ClassInfo::IsA(const ClassInfo& other) const {
    if (this == &other) return true;
    for (const BaseLink& link : bases) {
        if (link.base->IsA(other)) return true;
    }
    return false;
}

bool ClassInfo::IsA(const std::type_info& target) const {
    if (*type == target) return true;
    for (const BaseLink& link : bases) {
        if (link.base->IsA(target)) return true;
    }
    return false;
}

engine::Pollable* ClassInfo::AsPollable(void* ptr) const {
    if (ptr == nullptr) return nullptr;
    if (asPollable) return asPollable(ptr);
    for (const BaseLink& link : bases) {
        if (auto* p = link.base->AsPollable(link.up(ptr))) return p;
    }
    return nullptr;
}

}  // namespace bindings
