// The binding layer against the hand-written Lua C API, in the same run:
// a bound method call from Lua (ours vs lua_pushcfunction glue), and a call
// into Lua with two arguments (LuaFunction::Call vs raw lua_pcall).
#include <benchmark/benchmark.h>

#include "bind/Class.h"
#include "bind/LuaState.h"

namespace {

// The object both method-call benchmarks drive, so the two differ only in the glue around Add.
class Counter {
public:
    int Add(int n) { return value += n; }
    int value = 0;
};

// ---- hand-written glue --------------------------------------------------

constexpr const char* kMeta = "bench.Counter";

// Called as obj:Add(n), so index 1 is the object and index 2 the number. The userdata holds a
// Counter pointer, not a Counter, hence the extra dereference. A wrong type at either index raises
// a Lua error instead of returning.
int RawAdd(lua_State* L) {
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, kMeta));
    lua_pushinteger(L, c->Add(static_cast<int>(luaL_checkinteger(L, 2))));
    return 1;
}

// Publishes c as the global "raw". Lua stores just the pointer and the metatable has no __gc, so
// the caller keeps ownership and must keep c alive while scripts can call it.
void RegisterRaw(lua_State* L, Counter* c) {
    luaL_newmetatable(L, kMeta);
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    // Pops the method table into the metatable beneath it, which is how obj:Add finds RawAdd.
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = c;
    luaL_getmetatable(L, kMeta);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "raw");
}

// The outer chunk takes the object as its argument and the returned function captures it, so the
// timed loop reaches it as an upvalue and pays no global lookup.
constexpr const char* kLoop = R"(
local obj = ...
return function(n)
  for i = 1, n do obj:Add(1) end
end)";

// A Lua function that runs n calls of obj:Add(1).
bindings::LuaFunction MakeLoop(bindings::LuaState& state, const char* global) {
    lua_State* L = state.L();
    bindings::LoadChunk(L, kLoop, std::char_traits<char>::length(kLoop), "=loop");
    lua_getglobal(L, global);
    lua_call(L, 1, 1);
    // Must be built before the pop below, while the returned function is still on top of the
    // stack.
    bindings::LuaFunction f(L, -1);
    lua_pop(L, 1);
    return f;
}

// Spreads the cost of entering Lua once per iteration over many method calls, leaving mostly the
// cost of the calls themselves.
constexpr int kCallsPerIteration = 1000;

void BM_MethodCall_HandWritten(benchmark::State& st) {
    bindings::LuaState state;
    Counter c;
    RegisterRaw(state.L(), &c);
    bindings::LuaFunction loop = MakeLoop(state, "raw");
    for (auto _ : st) loop.Call(kCallsPerIteration);
    benchmark::DoNotOptimize(c.value);
    // Counts method calls, not loop runs, so the items-per-second figures of the two variants
    // compare directly.
    st.SetItemsProcessed(st.iterations() * kCallsPerIteration);
}

void BM_MethodCall_Bound(benchmark::State& st) {
    bindings::LuaState state;
    bindings::Class<Counter>(state.L(), "Counter").Method("Add", &Counter::Add);
    Counter c;
    state["bound"] = &c;
    bindings::LuaFunction loop = MakeLoop(state, "bound");
    for (auto _ : st) loop.Call(kCallsPerIteration);
    benchmark::DoNotOptimize(c.value);
    st.SetItemsProcessed(st.iterations() * kCallsPerIteration);
}

// ---- calls into Lua -----------------------------------------------------

constexpr const char* kTarget = "sum = 0; function target(a, b) sum = sum + a + b end";

void BM_CallIntoLua_RawPcall(benchmark::State& st) {
    bindings::LuaState state;
    state.DoString(kTarget);
    lua_State* L = state.L();
    lua_getglobal(L, "target");
    // Pops the function and keeps it in the registry under an integer key, so the timed loop needs
    // no lookup by name.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        // Pushed afresh each time because lua_pcall consumes the function and its arguments.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            // On failure lua_pcall leaves the error message on top of the stack. The loop has to
            // be left after SkipWithError.
            st.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_CallIntoLua_LuaFunction(benchmark::State& st) {
    bindings::LuaState state;
    state.DoString(kTarget);
    bindings::LuaFunction f = state.GetFunction("target");
    for (auto _ : st) f.Call(1, 2);
}

}  // namespace

BENCHMARK(BM_MethodCall_HandWritten);
BENCHMARK(BM_MethodCall_Bound);
BENCHMARK(BM_CallIntoLua_RawPcall);
BENCHMARK(BM_CallIntoLua_LuaFunction);
BENCHMARK_MAIN();
