#pragma once
// Script classes made from component descriptions: one class per described
// type, under its name, with its described base, a property per field that
// scripts see (read-only without a setter) and a table per enumeration
// (TextAnchor.MiddleCenter). Hand-written bindings may open the same class
// afterwards (Class<T>(L, name)) to add its methods; they name no base then.
#include <lua.hpp>

#include <vector>

#include "engine/core/ComponentDescription.h"

namespace bindings {

// The descriptions are kept for the life of the state.
void BindDescriptions(lua_State* L, std::vector<engine::ComponentDescription> descriptions);

}  // namespace bindings
