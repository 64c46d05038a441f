/*
 * Exposes the job, thread manager and SQLite classes to Lua and converts values both ways. Script
 * values come in through ScriptResult, ScriptError and ScriptParams, which copy them into plain
 * C++ data before a job or statement sees them. Results go out through PushTable and
 * PushJobResult, which leave one value on the stack, and TakeTop turns that value into a handle
 * the bound function can return. The incoming converters restore the stack height before they
 * return or throw their own errors, and new ones must do the same.
 */
#include "shell/jobs/JobsBindings.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "bind/AnyValue.h"
#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/Class.h"
#include "bind/LuaRef.h"
#include "engine/io/Environment.h"
#include "shell/jobs/DataTable.h"
#include "shell/jobs/DatabaseJob.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/jobs/DatabaseNonQueryJob.h"
#include "shell/jobs/DatabaseQueryJob.h"
#include "shell/jobs/SqliteDatabase.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/ThreadManager.h"

namespace {

using bindings::ByteBuffer;
using bindings::LuaRef;

// Lua 5.1 numbers are doubles: integers are exact up to 2^53.
void PushValue(lua_State* L, const DataValue& value) {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, double>) {
                // An integer beyond the exact range is rounded: 9007199254740993 reaches the
                // script as 9007199254740992.
                lua_pushnumber(L, static_cast<lua_Number>(v));
            } else if constexpr (std::is_same_v<V, std::string>) {
                // The length is passed explicitly, so text with zero bytes inside arrives whole;
                // the blob branch below relies on the same.
                lua_pushlstring(L, v.data(), v.size());
            } else {
                lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
            }
        },
        value);
}

// { Columns = { "id", "name" }, Rows = { { id = 1, name = "a" }, ... } };
// a NULL leaves its key out of the row, as nil does in Lua.
void PushTable(lua_State* L, const DataTable& table) {
    // The sizes given to lua_createtable only reserve room; the two hash slots are for Columns and
    // Rows.
    lua_createtable(L, 0, 2);
    lua_createtable(L, static_cast<int>(table.Columns().size()), 0);
    for (std::size_t i = 0; i < table.Columns().size(); ++i) {
        const std::string& c = table.Columns()[i];
        lua_pushlstring(L, c.data(), c.size());
        // lua_rawseti pops the name it stores, which leaves the list on top for the next turn. Lua
        // sequences start at 1, hence i + 1.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "Columns");
    lua_createtable(L, static_cast<int>(table.RowCount()), 0);
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        const DataRow& row = table.Rows()[r];
        lua_createtable(L, 0, static_cast<int>(row.Count()));
        for (std::size_t i = row.Count(); i-- > 0;) {  // backwards: the first of equal names wins
            const std::string& c = row.Columns()[i];
            lua_pushlstring(L, c.data(), c.size());
            // Storing nil removes a key, so the first of two equal names wins even when it is
            // NULL: for columns a, a with values NULL, 2 the 2 is written first and then erased.
            PushValue(L, row.At(i));
            lua_rawset(L, -3);
        }
        // A row of nothing but NULLs is still stored, as an empty table, so the length of Rows
        // matches the row count.
        lua_rawseti(L, -2, static_cast<int>(r + 1));
    }
    lua_setfield(L, -2, "Rows");
}

// The value on the stack top as a handle the binding layer pushes back.
LuaRef TakeTop(lua_State* L) {
    // The reference is made before the pop, because afterwards index -1 would name another value
    // or none.
    LuaRef ref(L, -1);
    lua_pop(L, 1);
    return ref;
}

// A job result set by a script: plain data only, since a job's outcome may be
// written and dropped on a worker thread, where no Lua value may live.
std::any ScriptResult(lua_State* L, const LuaRef& value, const char* what) {
    // This pushes one value, which each way out below has to pop again, the throwing one included.
    value.Push(L);
    std::any out;
    switch (lua_type(L, -1)) {
        case LUA_TNIL:
        case LUA_TNONE:
            // The result stays an empty std::any, which PushJobResult later turns back into nil.
            break;
        case LUA_TBOOLEAN:
            out = lua_toboolean(L, -1) != 0;
            break;
        case LUA_TNUMBER:
            out = static_cast<double>(lua_tonumber(L, -1));
            break;
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            // The bytes are copied while the value is still on the stack, since Lua may free the
            // string once nothing refers to it.
            out = std::string(s, n);
            break;
        }
        default: {
            // The type name is read before the pop, while index -1 is still the refused value.
            std::string type = luaL_typename(L, -1);
            lua_pop(L, 1);
            throw std::invalid_argument(std::string(what) + ": a job result must be nil, a boolean, a number or a string, got " + type);
        }
    }
    lua_pop(L, 1);
    return out;
}

// A failure set by a script: its message (a string or number), or the kind
// of value it gave.
std::exception_ptr ScriptError(lua_State* L, const LuaRef& value) {
    value.Push(L);
    std::string text;
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        std::size_t n = 0;
        // For a number lua_tolstring rewrites the stack slot as a string. That slot is only the
        // pushed copy, so the script's own value keeps its type.
        const char* s = lua_tolstring(L, -1, &n);
        text.assign(s, n);
    } else {
        // A nil gives the plain text "error", while a table gives "a table".
        text = type == LUA_TNIL ? std::string("error") : std::string("a ") + luaL_typename(L, -1);
    }
    lua_pop(L, 1);
    return std::make_exception_ptr(std::runtime_error(text));
}

// A Lua sequence of statement values: integral numbers bind as INTEGER, other
// numbers as REAL, strings as TEXT, booleans as 0 or 1, host byte arrays as
// BLOB; nil or a gap binds NULL. The length is the largest integer key.
std::vector<DataValue> ScriptParams(lua_State* L, const LuaRef& params) {
    params.Push(L);
    // An absolute index keeps naming the table while keys and values are pushed above it.
    const int t = lua_gettop(L);
    if (!lua_istable(L, t)) {
        std::string type = luaL_typename(L, t);
        lua_pop(L, 1);
        throw std::invalid_argument("statement values must be a table, got " + type);
    }
    std::size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        // Only the value is popped: lua_next needs the key left on top to find the following
        // entry.
        lua_pop(L, 1);
        // The type is tested first because lua_tonumber would also accept the string key "3" as 3.
        if (lua_type(L, -1) == LUA_TNUMBER) {
            lua_Number k = lua_tonumber(L, -1);
            // Keys come in no fixed order, so the largest is kept; { [1] = 5, [4] = 6 } gives a
            // count of 4 with NULL at 2 and 3. Keys below 1, fractional keys and keys above 32766
            // do not count.
            if (k >= 1 && k == std::floor(k) && k <= 32766) count = std::max(count, static_cast<std::size_t>(k));
        }
    }
    // Each element starts as std::monostate, the NULL value, so the nil case below has nothing to
    // store.
    std::vector<DataValue> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i + 1));
        switch (lua_type(L, -1)) {
            case LUA_TNIL:
                break;
            case LUA_TBOOLEAN:
                out[i] = std::int64_t{lua_toboolean(L, -1) != 0};
                break;
            case LUA_TNUMBER: {
                lua_Number n = lua_tonumber(L, -1);
                // The magnitude test keeps the cast in range and exact. 3 is bound as INTEGER and
                // 2.5 as REAL; 1e300 is integral but too large, so it stays REAL, as do infinity
                // and NaN.
                if (n == std::floor(n) && std::abs(n) < 9007199254740992.0) {
                    out[i] = static_cast<std::int64_t>(n);
                } else {
                    out[i] = static_cast<double>(n);
                }
                break;
            }
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                out[i] = std::string(s, n);
                break;
            }
            default:
                // The userdata test keeps the blob case to host objects, so a plain Lua table is
                // refused whatever the converter would make of it.
                if (bindings::Convert<std::vector<std::uint8_t>>::Is(L, -1) && lua_type(L, -1) == LUA_TUSERDATA) {
                    out[i] = bindings::Convert<std::vector<std::uint8_t>>::Check(L, -1);
                    break;
                }
                std::string type = luaL_typename(L, -1);
                // Dropping to t - 1 removes the value and the table together. A function in third
                // place is reported as "statement value #3 cannot be bound: function".
                lua_settop(L, t - 1);
                throw std::invalid_argument("statement value #" + std::to_string(i + 1) + " cannot be bound: " + type);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, t - 1);
    return out;
}

std::optional<std::vector<DataValue>> OptionalParams(lua_State* L, const std::optional<LuaRef>& params) {
    // A missing argument and nil both choose the call without values. An empty table does not: it
    // yields an empty list and takes the call with values.
    if (!params || params->IsNull()) return std::nullopt;
    return ScriptParams(L, *params);
}

// A relative database path names a file in the writable data folder.
std::string DatabasePath(const std::string& path) {
    std::filesystem::path p(path);
    // ":memory:" is SQLite's name for a database in memory; joined to a folder it would become an
    // ordinary file path. Without a current environment there is no data folder to join, so a
    // relative path is passed on unchanged.
    if (path == ":memory:" || p.is_absolute() || !engine::Environment::HasCurrent()) return path;
    return (engine::Environment::Current().GetPaths().PersistentDataPath() / p).string();
}

LuaRef ResultOf(lua_State* L, const ThreadJob::Result& result) {
    // A null result means the job has none to show, so an empty handle is returned; a result that
    // exists but holds no value goes on and is pushed as nil.
    if (!result) return {};
    PushJobResult(L, *result);
    return TakeTop(L);
}

[[noreturn]] void RefuseScriptWork() {
    // Being noreturn, this lets the SetJob binding declare a job as its return type without having
    // one to return.
    throw std::invalid_argument(
        "ThreadManager.SetJob: job work runs on a worker thread, which must never touch the Lua state, so a Lua "
        "function cannot be a job; use a host job such as GZipCompresser:CompressAsync or "
        "DatabaseManager:StartExecuteQuery");
}

}  // namespace

void PushJobResult(lua_State* L, const std::any& value) {
    // std::any_cast matches the stored type exactly and converts nothing, so each type handled
    // here needs its own branch. The pointer form answers null on a mismatch and reads the value
    // in place, without copying a whole table.
    if (!value.has_value()) {
        lua_pushnil(L);
    } else if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&value)) {
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else if (const auto* table = std::any_cast<DataTable>(&value)) {
        PushTable(L, *table);
    } else if (const auto* v = std::any_cast<DataValue>(&value)) {
        PushValue(L, *v);
    } else if (const auto* n = std::any_cast<std::int64_t>(&value)) {
        lua_pushnumber(L, static_cast<lua_Number>(*n));
    } else {
        bindings::AnyValue::Push(L, value);  // strings, numbers, booleans, bound classes
    }
}

void AddJobsBinders(bindings::BinderRegistry& reg) {
    reg.Add("jobs", [](lua_State* L) {
        bindings::Class<ThreadJob>(L, "ThreadJob")
            .Base<engine::Pollable>()  // bind.await(job)
            .Constructor<std::int32_t>()
            .Method("MoveNext", &ThreadJob::MoveNext)
            .Method("Reset", &ThreadJob::Reset)
            .Method("SetResult", [](ThreadJob& j, lua_State* L, std::optional<LuaRef> v) {
                // A call without an argument sets an empty result, the same as passing nil.
                j.SetResult(v ? ScriptResult(L, *v, "SetResult") : std::any{});
            })
            .Method("SetError", [](ThreadJob& j, lua_State* L, std::optional<LuaRef> e) {
                j.SetError(ScriptError(L, e.value_or(LuaRef{})));
            })
            .Property("JobID", [](const ThreadJob& j) { return j.JobID(); })
            .Property("error", [](const ThreadJob& j) -> std::optional<std::string> {
                // Testing Error() first gives a job without a failure no value at all, so a script
                // can tell it from one whose text is empty.
                if (!j.Error()) return std::nullopt;
                return j.ErrorText();
            })
            .Property("Current", [](const ThreadJob& j, lua_State* L) { return ResultOf(L, j.Current()); });

        // SetJob is bound although it only throws, so a script gets the explanation instead of a
        // call to a missing method.
        bindings::Class<ThreadManager>(L, "ThreadManager")
            .Method("SetJob", [](ThreadManager&, std::optional<LuaRef>) -> std::shared_ptr<ThreadJob> { RefuseScriptWork(); })
            .Method("CancelJob", &ThreadManager::CancelJob)
            .Method("OnResultCallback", [](ThreadManager& m, lua_State* L, std::int32_t id, std::optional<LuaRef> v) {
                // The value is converted before the manager is called, so a refused type throws
                // without the job being touched.
                m.OnResultCallback(id, v ? ScriptResult(L, *v, "OnResultCallback") : std::any{});
            })
            .Method("OnErrorCallback", [](ThreadManager& m, lua_State* L, std::int32_t id, std::optional<LuaRef> e) {
                m.OnErrorCallback(id, ScriptError(L, e.value_or(LuaRef{})));
            });

        // The Execute methods here run their SQL directly on the calling thread and bypass the
        // DatabaseManager queue, so the script waits until the statement is done.
        bindings::Class<SqliteDatabase>(L, "SqliteDatabase")
            .Factory([](const std::string& path) { return std::make_shared<SqliteDatabase>(DatabasePath(path)); })
            .Method("ExecuteNonQuery", [](SqliteDatabase& db, lua_State* L, const std::string& sql, std::optional<LuaRef> params) {
                auto values = OptionalParams(L, params);
                return values ? db.ExecuteNonQuery(sql, *values) : db.ExecuteNonQuery(sql);
            })
            .Method("ExecuteQuery", [](SqliteDatabase& db, lua_State* L, const std::string& sql, std::optional<LuaRef> params) {
                auto values = OptionalParams(L, params);
                // PushTable copies the rows into Lua, so the temporary DataTable can go at the end
                // of this statement.
                PushTable(L, values ? db.ExecuteQuery(sql, *values) : db.ExecuteQuery(sql));
                return TakeTop(L);
            })
            .Method("ExecuteScript", [](SqliteDatabase& db, const std::string& sql) { db.ExecuteScript(sql); })
            .Property("LastInsertRowId", [](const SqliteDatabase& db) { return static_cast<double>(db.LastInsertRowId()); })
            .Property("Path", [](const SqliteDatabase& db) { return db.Path(); });

        bindings::Class<DatabaseJob>(L, "DatabaseJob")
            .Base<engine::Pollable>()
            .Method("MoveNext", &DatabaseJob::MoveNext)
            .Method("Reset", &DatabaseJob::Reset)
            .Property("Current", [](const DatabaseJob& j, lua_State* L) { return ResultOf(L, j.Current()); })
            .Property("threadJob", [](const DatabaseJob& j) { return j.threadJob(); })
            .Property("query", [](const DatabaseJob& j) { return j.query(); })
            .Property("database", [](const DatabaseJob& j) { return j.database(); });
        // Both job kinds add no members of their own here; scripts use those bound for
        // DatabaseJob.
        bindings::Class<DatabaseQueryJob>(L, "DatabaseQueryJob").Base<DatabaseJob>().Base<engine::Pollable>();
        bindings::Class<DatabaseNonQueryJob>(L, "DatabaseNonQueryJob").Base<DatabaseJob>().Base<engine::Pollable>();

        bindings::Class<DatabaseManager>(L, "DatabaseManager")
            .Method("StartExecuteQuery", [](DatabaseManager& m, lua_State* L, std::shared_ptr<SqliteDatabase> db,
                                            const std::string& sql, std::optional<LuaRef> params) {
                // Values are converted before anything is queued, so one that cannot be bound
                // throws and leaves the queue as it was.
                auto values = OptionalParams(L, params);
                return values ? m.StartExecuteQuery(std::move(db), sql, std::move(*values)) : m.StartExecuteQuery(std::move(db), sql);
            })
            .Method("StartExecuteNonQuery", [](DatabaseManager& m, lua_State* L, std::shared_ptr<SqliteDatabase> db,
                                               const std::string& sql, std::optional<LuaRef> params) {
                // The list is a copy made at the time of the call; later changes to the script's
                // table do not reach the queued statement.
                auto values = OptionalParams(L, params);
                return values ? m.StartExecuteNonQuery(std::move(db), sql, std::move(*values))
                              : m.StartExecuteNonQuery(std::move(db), sql);
            });
    });
}
