#pragma once
// Owns the one Lua state of the client ("LuaManager"). InitStart makes the
// state (standard libraries, lpeg, bit, socket core, cjson as "cjson" and
// "cjson.safe", pb), binds
// the engine and the shell classes through the binder registry, adds the
// script search paths and attaches the frame-loop component to this
// manager's scene object. The state operations are skipped (Call, Invoke)
// or refused (DoFile, DoString, Require) while there is no state.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bind/BinderRegistry.h"
#include "bind/LuaFrameLoop.h"
#include "bind/LuaState.h"
#include "bind/ScriptLoader.h"
#include "engine/core/Object.h"
#include "shell/app/Manager.h"

class LuaManager : public Manager {
public:
    LuaManager();
    ~LuaManager() override;
    std::string_view TypeName() const override { return "LuaManager"; }

    // Where DoFile and require read files; a loader set before InitStart is
    // used, otherwise a folder loader over the package data folder.
    void SetLoader(std::shared_ptr<bindings::ScriptLoader> loader) { loader_ = std::move(loader); }
    // An extra binder run after the shell's (tests, tools).
    void AddBinder(std::string name, bindings::BinderRegistry::Binder binder);

    void InitStart();
    // The state; null before InitStart and after DestroyLua.
    bindings::LuaState* lua() const { return lua_.get(); }
    void DestroyLua();
    // One full collection cycle.
    void LuaGC();

    // "Main.lua" for 64-bit builds is looked for under "Lua64", else "Lua".
    static std::string ScriptFolder();
    // The binding layer's own script sub-folder inside ScriptFolder().
    static constexpr const char* kBindScriptFolder = "bind";

    template <class... A>
    void Call(std::string_view name, bool beLogMiss, A&&... args) const {
        if (lua_) lua_->Call(name, beLogMiss, std::forward<A>(args)...);
    }
    template <class R, class... A>
    R Invoke(std::string_view name, bool beLogMiss, A&&... args) const {
        if (!lua_) return R{};
        return lua_->Invoke<R>(name, beLogMiss, std::forward<A>(args)...);
    }
    void DoFile(const std::string& fileName);
    void DoString(std::string_view chunk, const std::string& chunkName = "=chunk");
    bindings::LuaRef Require(const std::string& fileName);
    // Reads or sets a global by dotted path ("BundleID", "EVTM.dispatch").
    bindings::GlobalSlot operator[](std::string path);

    // Why the entry script or its Main failed with nothing to catch it
    // ("Main.lua: <first line of the error>"); empty otherwise. InitStart
    // clears it. The player ends a run on it.
    const std::string& EntryFailure() const { return entryFailure_; }
    void SetEntryFailure(std::string why) { entryFailure_ = std::move(why); }

    void OnDestroy() override { DestroyLua(); }

private:
    bindings::LuaState& State();
    std::shared_ptr<bindings::ScriptLoader> loader_;
    std::vector<std::pair<std::string, bindings::BinderRegistry::Binder>> extraBinders_;
    std::unique_ptr<bindings::LuaState> lua_;
    engine::Ref<bindings::LuaFrameLoop> frameLoop_;
    std::string entryFailure_;
};
