#pragma once
// The scripts' "pb" module: protocol buffers described by serialized
// descriptor sets. require "pb" gives
//   pb.load(bytes) / pb.loadfile(path)   add a FileDescriptorSet
//   pb.encode(type, table) -> string      pb.decode(type, bytes) -> table
//   pb.type(name) -> fullName, kind       pb.types() -> { fullName... }
//   pb.field(type, name) -> info          pb.fields(type) -> { info... }
//   pb.clear()
// Each Lua state has its own loaded types.
#include <lua.hpp>

namespace bindings::pb {

// The module's opener, for package.preload["pb"].
int OpenModule(lua_State* L);

}  // namespace bindings::pb
