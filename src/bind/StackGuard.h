#pragma once
// Debug-build check that a wrapper leaves the Lua stack as it promised:
// `expected` values more (or fewer) than when the guard was made. Skipped
// while an exception unwinds, since the wrapper then reports an error instead.
#include <lua.hpp>

#include <cassert>
#include <exception>

namespace bindings {

class StackGuard {
public:
#ifndef NDEBUG
    explicit StackGuard(lua_State* L, int expected = 0)
        : L_(L), top_(lua_gettop(L)), expected_(expected), exceptions_(std::uncaught_exceptions()) {}
    ~StackGuard() {
        if (std::uncaught_exceptions() == exceptions_) {
            assert(lua_gettop(L_) == top_ + expected_ && "Lua stack left unbalanced");
        }
    }
    void Expect(int expected) { expected_ = expected; }
#else
    explicit StackGuard(lua_State*, int = 0) {}
    void Expect(int) {}
#endif
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
#ifndef NDEBUG
    lua_State* L_;
    int top_;
    int expected_;
    int exceptions_;
#endif
};

}  // namespace bindings
