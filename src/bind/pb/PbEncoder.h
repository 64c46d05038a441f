#pragma once
// Lua table -> protocol buffer bytes, walking the flattened type tables.
// Fields are read raw (metatables are not consulted); keys that are not
// fields are ignored. Throws PbError naming the field on a wrong value.
#include <lua.hpp>

#include <string>

#include "bind/pb/PbSchema.h"
#include "bind/pb/PbWire.h"

namespace bindings::pb {

class PbEncoder {
public:
    explicit PbEncoder(lua_State* L, std::string& out) : L_(L), out_(out) {}

    // Appends the table at stack `index` encoded as `type`.
    void Encode(int index, const PbMessage& type) { Message(index > 0 ? index : lua_gettop(L_) + index + 1, type, 0); }

private:
    void Message(int index, const PbMessage& type, int depth);
    void List(const PbField& f, int index, int depth);
    void Map(const PbField& f, int index, int depth);
    void Tag(const PbField& f, std::uint8_t wireType) { PutVarint(out_, (f.number << 3) | wireType); }
    void Element(const PbField& f, int index, int depth);
    bool IsZero(const PbField& f, int index);

    std::size_t BeginLength();
    void EndLength(std::size_t start);

    std::int64_t Signed(const PbField& f, int index, std::int64_t min, std::int64_t max);
    std::uint64_t Unsigned(const PbField& f, int index, std::uint64_t max);
    // Decimal text of a string or a LuaJIT int64 box ("-5LL" -> "-5").
    std::string IntegerText(int index);
    std::int32_t EnumValue(const PbField& f, int index);
    [[noreturn]] void Wrong(const PbField& f, int index, const char* expected);
    [[noreturn]] void Fail(const PbField& f, const std::string& what);

    lua_State* L_;
    std::string& out_;
    int element_ = 0;  // 1-based position in the list being written, for errors
};

}  // namespace bindings::pb
