#pragma once
// The userdata behind every bound host object. Engine objects are held by
// their anchor (resolved on every use, so a destroyed one is refused instead
// of touched); objects that scripts own are held by shared ownership and
// released by __gc; borrowed objects (static singletons) by plain pointer.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/Object.h"

namespace bindings {

struct ClassInfo;

struct Box {
    static constexpr std::uint64_t kMagic = 0x62696e64426f7831ull;
    std::uint64_t magic = kMagic;                  // tells our userdata from other libraries'
    ClassInfo* cls = nullptr;
    void* ptr = nullptr;                           // the object, as a pointer to cls's type
    void* identity = nullptr;                      // key in the state's object table
    std::shared_ptr<void> owner;                   // shared ownership, when scripts own it
    std::shared_ptr<engine::ObjectAnchor> anchor;  // engine objects

    bool Alive() const { return ptr != nullptr && (!anchor || anchor->alive()); }
};

// A value on the stack had the wrong type: "number expected, got nil".
// Wrappers turn it into Lua's "bad argument #n to 'Name' (...)".
class ArgError : public std::runtime_error {
public:
    ArgError(lua_State* L, int index, const std::string& expected);
    ArgError(int index, const std::string& message) : std::runtime_error(message), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

// A script used an engine object after it was destroyed.
class DestroyedError : public std::runtime_error {
public:
    explicit DestroyedError(const std::string& typeName)
        : std::runtime_error("attempt to use a destroyed " + typeName) {}
};

// Everything needed to push one host object.
struct ObjectPush {
    const std::type_info* staticType = nullptr;  // the type the caller holds
    void* ptr = nullptr;                         // as a pointer to staticType
    const std::type_info* dynamicType = nullptr; // most-derived type, when polymorphic
    void* complete = nullptr;                    // the most-derived object, when polymorphic
    std::shared_ptr<void> owner;
    std::shared_ptr<engine::ObjectAnchor> anchor;
};

// Pushes the one userdata of this object (the same userdata as long as
// scripts hold it, so identity comparisons work); nil for a null pointer.
void PushObject(lua_State* L, ObjectPush push);

// Our userdata at idx, or nullptr.
Box* ToBox(lua_State* L, int idx);

// The object at idx as a pointer to `type`: nullptr for nil/none; throws
// ArgError for anything else that is not such an object and DestroyedError
// for a destroyed engine object.
void* CheckObject(lua_State* L, int idx, const std::type_info& type);
// The shared owner of the object at idx (empty if borrowed or an engine object).
std::shared_ptr<void> OwnerOf(lua_State* L, int idx);
// For overload choice: nil, or an object of this type (destroyed or not).
bool IsObject(lua_State* L, int idx, const std::type_info& type);
// nil, none, or one of our objects that is gone (destroyed or released).
bool IsNullObject(lua_State* L, int idx);

// The script name of a host type ("TcpChannel"), or its C++ name when unbound.
std::string ClassName(lua_State* L, const std::type_info& type);
// The type of the value at idx as messages name it: "nil", "number", "TcpChannel", "no value".
std::string TypeNameAt(lua_State* L, int idx);

}  // namespace bindings
