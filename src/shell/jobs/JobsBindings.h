#pragma once
// Script bindings of the jobs: ThreadJob, ThreadManager, SqliteDatabase, the
// database jobs and DatabaseManager.
#include <any>

struct lua_State;

namespace bindings {
class BinderRegistry;
}

void AddJobsBinders(bindings::BinderRegistry& reg);

// Pushes a job's result as scripts see it: nothing as nil, bytes as a Lua
// string, a DataTable as a table, plain values as themselves.
void PushJobResult(lua_State* L, const std::any& value);
