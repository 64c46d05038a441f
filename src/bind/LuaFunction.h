#pragma once
// A handle on a Lua function. Calls go through the protected gateway, so a
// script error arrives as LuaException; a null handle skips the call.
#include "bind/LuaRef.h"

namespace bindings {

class LuaFunction : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaFunction() = default;
    explicit LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {}

    // Results discarded.
    template <class... A>
    void Call(A&&... args) const;
    // The first result converted to R; R{} when the handle is null or the result nil.
    template <class R, class... A>
    R Invoke(A&&... args) const;
};

}  // namespace bindings

#include "bind/Stack.h"
