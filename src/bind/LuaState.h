#pragma once
// Owns one Lua state (LuaJIT) with the binding layer installed: the standard
// libraries, lpeg, cjson ("cjson", "cjson.safe"), socket.core, print to the
// engine log, require through a ScriptLoader, and the script helpers table
// "bind" (null checks, awaiting host handles from coroutines, frame events).
// Main thread only.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "bind/GlobalSlot.h"
#include "bind/LuaFunction.h"
#include "bind/LuaTable.h"
#include "bind/ScriptLoader.h"
#include "bind/StateData.h"

namespace bindings {

class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return L_; }

    void SetLoader(std::shared_ptr<ScriptLoader> loader);
    ScriptLoader* Loader() const { return data_->loader.get(); }
    // Folder to pattern: backslashes to slashes, a trailing slash, then "?.lua".
    static std::string FolderPattern(std::string folder);
    // Adds the folder's pattern to the loader (after the others).
    bool AddSearchPath(const std::string& folder);

    // Runs text; a syntax or run-time error throws LuaException.
    void DoString(std::string_view chunk, const std::string& chunkName = "=chunk");
    // Runs a file read through the loader; a missing file throws LuaException
    // "cannot open {name}: No such file or directory" with the places searched.
    void DoFile(const std::string& fileName);
    // require(name): loads the module once; returns what it returned.
    LuaRef Require(const std::string& name);

    // The value at a dotted global path.
    GlobalSlot operator[](std::string path) const { return GlobalSlot(L_, std::move(path)); }
    LuaFunction GetFunction(std::string_view path) const;
    LuaTable GetTable(std::string_view path) const;

    // Calls the function at `name`; a missing one is skipped and, when
    // beLogMiss, logged as "Lua function {name} not exists".
    template <class... A>
    void Call(std::string_view name, bool beLogMiss, A&&... args) const {
        LuaFunction f = FindFunction(name, beLogMiss);
        if (f != nullptr) f.Call(std::forward<A>(args)...);
    }
    // The same with one result converted to R; R{} when the function is missing.
    template <class R, class... A>
    R Invoke(std::string_view name, bool beLogMiss, A&&... args) const {
        LuaFunction f = FindFunction(name, beLogMiss);
        if (f == nullptr) return R{};
        return f.Invoke<R>(std::forward<A>(args)...);
    }

    // One full collection cycle.
    void Collect();
    // The binding layer's per-frame entry (kind 1 frame, 2 after frame, 3 physics step).
    LuaFunction FrameStep() const { return GetFunction("bind._step"); }

private:
    LuaFunction FindFunction(std::string_view name, bool beLogMiss) const;
    void OpenLibraries();
    lua_State* L_;
    std::unique_ptr<StateData> data_;
};

}  // namespace bindings
