/*
 * Exposes protocol buffer schemas, encoding and decoding to Lua as a table of C functions.
 * OpenModule puts one schema in a userdata and gives it to each function as upvalue 1, so loading,
 * clearing and the queries work on the same set of types. String arguments are checked first;
 * except in Clear, the work then runs inside Guarded, which turns C++ exceptions into Lua errors.
 * Types have to be loaded before encode or decode can find them.
 */
#include "bind/pb/PbModule.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <memory>
#include <new>
#include <string>

#include "bind/StateData.h"
#include "bind/pb/PbDecoder.h"
#include "bind/pb/PbEncoder.h"
#include "bind/pb/PbSchema.h"

namespace bindings::pb {

namespace gp = google::protobuf;

namespace {

// The module's loaded types, kept in a userdata shared by its functions as
// their first upvalue and released with the state.
struct SchemaBox {
    std::unique_ptr<PbSchema> schema;
};

PbSchema& SchemaOf(lua_State* L) {
    return *static_cast<SchemaBox*>(lua_touserdata(L, lua_upvalueindex(1)))->schema;
}

// Runs the destructor alone, because Lua frees the userdata memory itself after __gc.
int CollectSchema(lua_State* L) {
    static_cast<SchemaBox*>(lua_touserdata(L, 1))->~SchemaBox();
    return 0;
}

// Runs `body`; a thrown error becomes a Lua error "pb.<name>: <message>",
// raised once every C++ object of the call is gone.
template <class Body>
int Guarded(lua_State* L, const char* name, Body&& body) {
    // Stays -1 unless the body returns, so a body has to return its count of pushed results, zero
    // or more.
    int results = -1;
    {
        std::string message;
        try {
            results = body();
        } catch (const std::exception& e) {  // never catch(...): Lua's own errors must pass through
            message = std::string("pb.") + name + ": " + e.what();
        }
        // Lua copies the text here, so the string can be destroyed before lua_error, which does
        // not return and may skip destructors. An unknown type Foo given to encode arrives in Lua
        // as "pb.encode: unknown message type 'Foo'".
        if (results < 0) lua_pushlstring(L, message.data(), message.size());
    }
    if (results < 0) return lua_error(L);
    return results;
}

// The decoder's defaults metatables, one per type: registry[schema box].
void PushDefaultsCache(lua_State* L) {
    // The box itself is the registry key, which keeps one cache per module instance. Either way
    // exactly one value, the cache table, is left on the stack.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

const PbMessage& MessageType(PbSchema& schema, std::string_view name) {
    const PbMessage* m = schema.Message(name);
    if (m == nullptr) throw PbError("unknown message type '" + std::string(name) + "'");
    return *m;
}

// Raises a Lua error on a value that is neither string nor number, so callers use it before they
// create objects with destructors. The view points into Lua's own string and holds while the
// argument stays on the stack.
std::string_view ArgString(lua_State* L, int index) {
    std::size_t len = 0;
    const char* p = luaL_checklstring(L, index, &len);
    return {p, len};
}

int Load(lua_State* L) {
    std::string_view bytes = ArgString(L, 1);
    return Guarded(L, "load", [&] {
        SchemaOf(L).Load(bytes);
        lua_pushboolean(L, 1);
        return 1;
    });
}

int LoadFile(lua_State* L) {
    std::string_view path = ArgString(L, 1);
    return Guarded(L, "loadfile", [&] {
        StateData* data = StateData::Of(L);
        std::optional<std::string> bytes;
        // No state data, no loader and a read that yields nothing all leave `bytes` empty and end
        // in the same error.
        if (data != nullptr && data->loader) bytes = data->loader->ReadData(path);
        if (!bytes) throw PbError("cannot read '" + std::string(path) + "'");
        SchemaOf(L).Load(*bytes);
        lua_pushboolean(L, 1);
        return 1;
    });
}

int Encode(lua_State* L) {
    std::string_view name = ArgString(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    return Guarded(L, "encode", [&] {
        const PbMessage& type = MessageType(SchemaOf(L), name);
        std::string out;
        out.reserve(256);
        PbEncoder(L, out).Encode(2, type);
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    std::string_view name = ArgString(L, 1);
    std::string_view bytes = ArgString(L, 2);
    return Guarded(L, "decode", [&] {
        const PbMessage& type = MessageType(SchemaOf(L), name);
        PushDefaultsCache(L);
        PbDecoder(L).Decode(bytes, type, -1);
        return 1;
    });
}

int Clear(lua_State* L) {
    SchemaOf(L).Clear();
    // The cached metatables are keyed by types that are gone now.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

int Type(lua_State* L) {
    std::string_view name = ArgString(L, 1);
    return Guarded(L, "type", [&] {
        PbSchema& schema = SchemaOf(L);
        // Messages are looked up before enums, straight in the descriptor pool, so asking about a
        // type does not flatten it. A name that is neither gives a single nil.
        if (const gp::Descriptor* d = schema.FindDescriptor(name)) {
            lua_pushstring(L, d->full_name().c_str());
            lua_pushstring(L, d->options().map_entry() ? "map" : "message");
            return 2;
        }
        if (const gp::EnumDescriptor* e = schema.FindEnumDescriptor(name)) {
            lua_pushstring(L, e->full_name().c_str());
            lua_pushliteral(L, "enum");
            return 2;
        }
        lua_pushnil(L);
        return 1;
    });
}

int Types(lua_State* L) {
    return Guarded(L, "types", [&] {
        std::vector<std::string> names = SchemaOf(L).TypeNames();
        lua_createtable(L, static_cast<int>(names.size()), 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            lua_pushlstring(L, names[i].data(), names[i].size());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    });
}

// { name, number, type ("int32", "message", ...), label ("optional",
// "required", "repeated"), typeName (message and enum fields), oneof, map }
void PushFieldInfo(lua_State* L, const gp::FieldDescriptor* fd) {
    lua_createtable(L, 0, 7);
    lua_pushstring(L, fd->name().c_str());
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, fd->number());
    lua_setfield(L, -2, "number");
    lua_pushstring(L, gp::FieldDescriptor::TypeName(fd->type()));
    lua_setfield(L, -2, "type");
    lua_pushstring(L, fd->is_repeated() ? "repeated" : fd->is_required() ? "required" : "optional");
    lua_setfield(L, -2, "label");
    // Groups have a message type too, so they also get a typeName. For scalar fields the nil
    // assignment leaves the key absent.
    if (fd->message_type() != nullptr) lua_pushstring(L, fd->message_type()->full_name().c_str());
    else if (fd->enum_type() != nullptr) lua_pushstring(L, fd->enum_type()->full_name().c_str());
    else lua_pushnil(L);
    lua_setfield(L, -2, "typeName");
    // The oneof that a proto3 optional field gets implicitly is not a real one and is left out.
    if (const gp::OneofDescriptor* o = fd->real_containing_oneof()) {
        lua_pushstring(L, o->name().c_str());
        lua_setfield(L, -2, "oneof");
    }
    lua_pushboolean(L, fd->is_map());
    lua_setfield(L, -2, "map");
}

int Field(lua_State* L) {
    std::string_view type = ArgString(L, 1);
    std::string_view name = ArgString(L, 2);
    return Guarded(L, "field", [&] {
        const gp::Descriptor* d = SchemaOf(L).FindDescriptor(type);
        if (d == nullptr) throw PbError("unknown message type '" + std::string(type) + "'");
        // An unknown field yields nil, while an unknown message type is an error.
        const gp::FieldDescriptor* fd = d->FindFieldByName(std::string(name));
        if (fd == nullptr) lua_pushnil(L);
        else PushFieldInfo(L, fd);
        return 1;
    });
}

int Fields(lua_State* L) {
    std::string_view type = ArgString(L, 1);
    return Guarded(L, "fields", [&] {
        const gp::Descriptor* d = SchemaOf(L).FindDescriptor(type);
        if (d == nullptr) throw PbError("unknown message type '" + std::string(type) + "'");
        lua_createtable(L, d->field_count(), 0);
        // Fields come in declaration order here, unlike the number order of the encoding tables;
        // Lua lists start at 1, hence i + 1.
        for (int i = 0; i < d->field_count(); ++i) {
            PushFieldInfo(L, d->field(i));
            lua_rawseti(L, -2, i + 1);
        }
        return 1;
    });
}

}  // namespace

int OpenModule(lua_State* L) {
    void* memory = lua_newuserdata(L, sizeof(SchemaBox));
    {
        bool made = false;
        {
            std::unique_ptr<PbSchema> schema;
            try {
                schema = std::make_unique<PbSchema>();
            } catch (const std::exception&) {
            }
            // Failure is only noted here and raised below, after the unique_ptr is gone, because
            // luaL_error does not return.
            if (schema) {
                ::new (memory) SchemaBox{std::move(schema)};
                made = true;
            }
        }
        if (!made) return luaL_error(L, "pb: out of memory");
    }
    // The metatable is attached only once the box is constructed, so __gc never destroys raw
    // memory.
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CollectSchema);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    int box = lua_gettop(L);

    static const luaL_Reg functions[] = {
        {"load", Load},   {"loadfile", LoadFile}, {"encode", Encode}, {"decode", Decode},
        {"clear", Clear}, {"type", Type},         {"types", Types},   {"field", Field},
        {"fields", Fields},
    };
    lua_createtable(L, 0, static_cast<int>(std::size(functions)));
    for (const luaL_Reg& f : functions) {
        // Every closure gets the same userdata, not a copy, and together they keep the box alive
        // once it has left the stack.
        lua_pushvalue(L, box);
        lua_pushcclosure(L, f.func, 1);
        lua_setfield(L, -2, f.name);
    }
    return 1;
}

}  // namespace bindings::pb
