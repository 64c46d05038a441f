/*
 * Sets up and owns one Lua state. The constructor creates it with its StateData, opens the
 * libraries, replaces the module searchers and runs the helper script that fills the bind table.
 * Script text comes from the loader given to SetLoader: require reaches it through Searcher, the
 * host through DoFile, and until it is set neither can load a script. Host calls go through
 * ProtectedCall. The helpers keep event listeners and waiting coroutines in Lua; _step moves them
 * on and logs their errors instead of passing them to the host.
 */
#include "bind/LuaState.h"
#include "bind/ValueTypes.h"

#include <stdexcept>

#include "bind/Class.h"
#include "bind/HostArray.h"
#include "bind/ProtectedCall.h"
#include "bind/pb/PbModule.h"
#include "engine/core/Log.h"
#include "engine/core/Pollable.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
}

namespace bindings {

namespace {

// print(...): one info line in the engine log, arguments joined by tabs.
int Print(lua_State* L) {
    // The count is taken before tostring is pushed, so the function lands at index n + 1 and the
    // arguments stay at 1 to n.
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i < n) lua_pushliteral(L, "\t");
    }
    // Joins n texts and the n - 1 tabs between them: three arguments make 5 pieces. With no
    // arguments, lua_concat pushes an empty string, so a blank line is logged.
    lua_concat(L, n == 0 ? 0 : 2 * n - 1);
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    engine::Log::Info(std::string_view(s, len));
    return 0;
}

// package.loaders entry: finds a module through the state's ScriptLoader.
int Searcher(lua_State* L) {
    // Raises a Lua error for a non-string, so it runs before any C++ object with a destructor
    // exists.
    const char* requested = luaL_checkstring(L, 1);
    int status = 0;  // 0 found, 1 not found, 2 syntax error pushed, 3 host error
    {
        // This block makes sure the strings and the file are destroyed before lua_error below,
        // which may jump out without running destructors. For the same reason host exceptions are
        // caught here and turned into a status.
        std::string message;
        try {
            std::string name = requested;
            StateData& data = StateData::Get(L);
            // Module names use dots and the loader uses slashes: "ui.main" is looked up as
            // "ui/main".
            for (char& c : name) {
                if (c == '.') c = '/';
            }
            std::optional<ScriptFile> file;
            if (data.loader) file = data.loader->Read(name);
            if (!file) {
                message = data.loader ? data.loader->NotFoundMessage(name) : "\n\tno script loader set";
                status = 1;
            } else if (luaL_loadbuffer(L, file->bytes.data(), file->bytes.size(), file->chunkName.c_str()) != 0) {
                status = 2;  // the syntax error is on the stack
            }
        } catch (const std::exception& e) {
            message = e.what();
            status = 3;
        }
        // Copies the message onto the Lua stack while the std::string still exists. A syntax error
        // has already put its own text there.
        if (status == 1 || status == 3) lua_pushlstring(L, message.data(), message.size());
    }
    // A broken script or a host error stops require at once. A module that was not found returns
    // its text instead, which require adds to its own error after trying the remaining searchers.
    if (status >= 2) return lua_error(L);
    // The one result is either the loaded chunk, which require will run, or the not-found text.
    return 1;
}

// bind.isnull(x): nil, or a host object that is destroyed or released.
int IsNull(lua_State* L) {
    lua_pushboolean(L, IsNullObject(L, 1));
    return 1;
}

// bind.isrunning(handle): asks a host handle (anything Pollable) whether it
// is still running; a null or gone handle is not.
int IsRunning(lua_State* L) {
    // A destroyed or released handle counts as finished, so a coroutine waiting on it is resumed
    // rather than left waiting.
    if (IsNullObject(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    Box* box = ToBox(L, 1);
    engine::Pollable* p = box ? box->cls->AsPollable(box->ptr) : nullptr;
    // A value that is not a host object and one that is not Pollable both end here. bind.await
    // asks once before it yields, so the error appears at the await call.
    if (p == nullptr) return luaL_error(L, "bind.await: %s is not a handle that can be awaited", TypeNameAt(L, 1).c_str());
    lua_pushboolean(L, p->IsRunning());
    return 1;
}

int Report(lua_State* L) {
    engine::Log::Error(luaL_checkstring(L, 1));
    return 0;
}

// The script side of the helpers. Frame events are lists of (fn, owner);
// a listener's error is logged and the others still run.
constexpr const char* kHelpers = R"LUA(
local bind = ...
local isrunning, report = bind.isrunning, bind.report
local frameNo = 0
local waiting = {}

local function resume(co, ...)
  local ok, err = coroutine.resume(co, ...)
  if not ok then report(debug.traceback(co, tostring(err))) end
end

local Event = {}
Event.__index = Event
function Event.new() return setmetatable({ list = {} }, Event) end
function Event:Add(fn, owner)
  self.list[#self.list + 1] = { fn, owner }
end
function Event:Remove(fn, owner)
  for i, e in ipairs(self.list) do
    if e[1] == fn and e[2] == owner then table.remove(self.list, i) return true end
  end
  return false
end
function Event:Count() return #self.list end
function Event:Fire(...)
  local snapshot = { unpack(self.list) }
  for _, e in ipairs(snapshot) do
    local ok, err
    if e[2] ~= nil then ok, err = xpcall(e[1], debug.traceback, e[2], ...)
    else ok, err = xpcall(e[1], debug.traceback, ...) end
    if not ok then report(tostring(err)) end
  end
end
bind.Event = Event
bind.frame = Event.new()
bind.afterFrame = Event.new()
bind.physicsStep = Event.new()

local function running(h)
  if type(h) == "table" then return h:IsRunning() end
  return isrunning(h)
end

-- Inside a coroutine: waits until the handle reports done, resuming on the
-- first frame after that; returns the handle.
function bind.await(handle)
  local co = coroutine.running()
  if co == nil then error("bind.await must be called from a coroutine", 2) end
  running(handle)  -- refuses what cannot be awaited, here rather than later
  waiting[#waiting + 1] = { co = co, handle = handle, frame = frameNo }
  return coroutine.yield()
end

-- Waits for the next frame.
function bind.nextFrame()
  local co = coroutine.running()
  if co == nil then error("bind.nextFrame must be called from a coroutine", 2) end
  waiting[#waiting + 1] = { co = co, frame = frameNo }
  return coroutine.yield()
end

-- Runs fn(...) as a coroutine at once; its error is logged.
function bind.start(fn, ...)
  local co = coroutine.create(fn)
  resume(co, ...)
  return co
end

function bind.waitingCount() return #waiting end

function bind._step(kind, dt)
  if kind == 1 then
    frameNo = frameNo + 1
    local due = {}
    local keep = {}
    for _, w in ipairs(waiting) do
      if w.frame < frameNo and (w.handle == nil or not running(w.handle)) then due[#due + 1] = w
      else keep[#keep + 1] = w end
    end
    waiting = keep
    for _, w in ipairs(due) do resume(w.co, w.handle) end
    bind.frame:Fire(dt)
  elseif kind == 2 then
    bind.afterFrame:Fire(dt)
  else
    bind.physicsStep:Fire(dt)
  end
end

)LUA";

// Opens a C module and records it in package.loaded, so require returns it without asking a
// searcher. With global set it also becomes a global of that name. Needs the package library to be
// open and leaves the stack as it found it.
void OpenModule(lua_State* L, lua_CFunction open, const char* name, bool global) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // The stack holds module, package, loaded, so -3 is the module.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
    if (global) lua_setglobal(L, name);
    else lua_pop(L, 1);
}

std::size_t ArrayLength(const HostArray& a) { return a.Length(); }

}  // namespace

LuaState::LuaState() : L_(luaL_newstate()) {
    if (L_ == nullptr) throw std::runtime_error("cannot create a Lua state (out of memory)");
    try {
        data_ = std::make_unique<StateData>(L_);
        // Slot 1 of the main stack holds the protected-call handler for good,
        // so calls into Lua need not push it each time.
        lua_rawgeti(L_, LUA_REGISTRYINDEX, data_->tracebackHandler);
        OpenLibraries();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the state is closed by hand
        // here, in the destructor's order. StateData is missing if creating it was what failed.
        if (data_) data_->Close();
        lua_close(L_);
        throw;
    }
}

LuaState::~LuaState() {
    // StateData is closed while the Lua state still exists. The object itself is freed after this
    // body ends, so it is still in memory for finalizers that lua_close runs.
    data_->Close();
    lua_close(L_);
}

void LuaState::OpenLibraries() {
    // Must come first: OpenModule needs the package table, and the base library would overwrite
    // the print set below.
    luaL_openlibs(L_);  // LuaJIT's include bit, jit and ffi
    OpenModule(L_, luaopen_lpeg, "lpeg", true);
    OpenModule(L_, luaopen_cjson, "cjson", true);
    OpenModule(L_, luaopen_cjson_safe, "cjson.safe", false);
    OpenModule(L_, luaopen_socket_core, "socket.core", false);
    OpenModule(L_, pb::OpenModule, "pb", true);

    lua_register(L_, "print", Print);

    lua_getglobal(L_, "package");
    // Searchers: preload, then the script loader; no C modules from disk.
    lua_getfield(L_, -1, "loaders");
    // Entry 1 is Lua's own preload searcher, the one kept in the new list.
    lua_rawgeti(L_, -1, 1);
    lua_newtable(L_);
    lua_pushvalue(L_, -2);
    lua_rawseti(L_, -2, 1);
    lua_pushcfunction(L_, Searcher);
    lua_rawseti(L_, -2, 2);
    // The stack holds package, old loaders, preload, new list, so -4 is package. The two pops that
    // follow leave package on top for the next fields.
    lua_setfield(L_, -4, "loaders");
    lua_pop(L_, 2);
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "path");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "cpath");
    lua_pop(L_, 1);

    Class<HostArray>(L_, "HostArray")
        .Property("Length", &ArrayLength)
        .Property("Count", &ArrayLength)
        .Method("Add", [](HostArray& a, lua_State* L) { a.Add(L, 2); })
        .Method("Clear", &HostArray::Clear)
        .Method("ToTable", [](HostArray& a, lua_State* L) -> LuaRef {
            // The reference keeps the table alive once it is popped, so the stack is level again
            // before the method's result is pushed.
            a.PushTable(L);
            LuaRef t(L, -1);
            lua_pop(L, 1);
            return t;
        })
        .Info()
        .array = true;

    // The helpers table.
    lua_newtable(L_);
    lua_pushcfunction(L_, IsNull);
    lua_setfield(L_, -2, "isnull");
    lua_pushcfunction(L_, IsRunning);
    lua_setfield(L_, -2, "isrunning");
    lua_pushcfunction(L_, Report);
    lua_setfield(L_, -2, "report");
    // One copy becomes the global; the other stays on the stack as the argument of the helper
    // chunk.
    lua_pushvalue(L_, -1);
    lua_setglobal(L_, "bind");
    // The chunk copies isrunning and report into locals as it starts, so both must already be in
    // the table. Its waiting list stores the frame number at which a coroutine yielded: one that
    // yields in frame 5 is resumed in frame 6 at the earliest. The step swaps in the new list
    // before resuming, so a coroutine that waits again is added to that list and not lost.
    LoadChunk(L_, kHelpers, std::char_traits<char>::length(kHelpers), "=bind");
    // Puts the chunk below its argument, the order a call needs.
    lua_insert(L_, -2);
    ProtectedCall(L_, 1, 0);
    OpenValueTypes(L_);
}

void LuaState::SetLoader(std::shared_ptr<ScriptLoader> loader) { data_->loader = std::move(loader); }

std::string LuaState::FolderPattern(std::string folder) {
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "?.lua";
}

bool LuaState::AddSearchPath(const std::string& folder) {
    if (!data_->loader) return false;
    // Added at the end, so folders added earlier win when two hold the same script. False comes
    // back without a loader, or when the loader turns the pattern down, as FolderScriptLoader does
    // for a duplicate.
    return data_->loader->AddSearchPath(FolderPattern(folder), false);
}

void LuaState::DoString(std::string_view chunk, const std::string& chunkName) {
    StackGuard guard(L_);
    LoadChunk(L_, chunk.data(), chunk.size(), chunkName.c_str());
    ProtectedCall(L_, 0, 0);
}

// Runs the file each time it is called, because package.loaded is not involved, and passes the
// name to the loader without turning dots into slashes. A missing loader and a missing file both
// end in a LuaException.
void LuaState::DoFile(const std::string& fileName) {
    StackGuard guard(L_);
    std::optional<ScriptFile> file;
    if (data_->loader) file = data_->loader->Read(fileName);
    if (!file) {
        std::string searched = data_->loader ? data_->loader->NotFoundMessage(fileName) : std::string();
        throw LuaException("cannot open " + fileName + ": No such file or directory" + searched);
    }
    LoadChunk(L_, file->bytes.data(), file->bytes.size(), file->chunkName.c_str());
    ProtectedCall(L_, 0, 0);
}

// Uses Lua's own require, so a module already loaded is returned from package.loaded without
// running again. A module that returns nothing yields true, not a null handle.
LuaRef LuaState::Require(const std::string& name) {
    StackGuard guard(L_);
    lua_getglobal(L_, "require");
    lua_pushlstring(L_, name.data(), name.size());
    ProtectedCall(L_, 1, 1);
    // The reference is taken before the pop, while the value is still on the stack.
    LuaRef result(L_, -1);
    lua_pop(L_, 1);
    return result;
}

LuaFunction LuaState::GetFunction(std::string_view path) const {
    StackGuard guard(L_);
    GetGlobalPathProtected(L_, path);
    // Anything but a real function gives a null handle, including a table made callable by a
    // metatable.
    LuaFunction f = lua_isfunction(L_, -1) ? LuaFunction(L_, -1) : LuaFunction();
    lua_pop(L_, 1);
    return f;
}

LuaTable LuaState::GetTable(std::string_view path) const {
    StackGuard guard(L_);
    GetGlobalPathProtected(L_, path);
    LuaTable t = lua_istable(L_, -1) ? LuaTable(L_, -1) : LuaTable();
    lua_pop(L_, 1);
    return t;
}

// Same look-up as GetFunction, with a warning on request; a miss still returns a null handle, on
// which calls are skipped.
LuaFunction LuaState::FindFunction(std::string_view name, bool beLogMiss) const {
    LuaFunction f = GetFunction(name);
    if (f == nullptr && beLogMiss) engine::Log::Warning("Lua function " + std::string(name) + " not exists");
    return f;
}

// Runs a full collection cycle before returning.
void LuaState::Collect() { lua_gc(L_, LUA_GCCOLLECT, 0); }

}  // namespace bindings
