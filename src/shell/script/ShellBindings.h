#pragma once
// The shell's script bindings: one binder per subsystem, run in this order
// when the Lua state starts (LuaManager::InitStart).
//
// To bind a subsystem, write <Subsystem>Bindings.cpp in its folder with
//
//   #include "bind/BinderRegistry.h"
//   #include "bind/Class.h"
//   #include "bind/Enum.h"
//
//   void AddJobsBinders(bindings::BinderRegistry& reg) {
//       reg.Add("jobs", [](lua_State* L) {
//           bindings::Class<ThreadJob>(L, "ThreadJob")
//               .Base<engine::Pollable>()                  // scripts can bind.await(job)
//               .Method("IsRunning", &ThreadJob::IsRunning)  // job:IsRunning()
//               .Property("error", &ThreadJob::error)        // job.error (data member: get/set)
//               .Property("Current", &ThreadJob::Current);   // getter only
//           bindings::Class<ThreadManager>(L, "ThreadManager")
//               .Static("RunAsync", &ThreadManager::RunAsync);  // ThreadManager.RunAsync(...)
//           bindings::Enum<LoadSource>(L, "LoadSource").Value("Auto", LoadSource::Auto);
//       });
//   }
//
// declare it below and add one line to AddShellBinders. Script functions
// arrive as bindings::LuaFunction or std::function parameters; bytes as
// bindings::ByteBuffer (a Lua string) or std::vector<std::uint8_t> (a host array);
// out parameters as bindings::Out<T>& (extra results). See docs/script-host.md.
namespace bindings {
class BinderRegistry;
}

void AddShellBinders(bindings::BinderRegistry& reg);
