#pragma once
// Protocol buffer bytes -> Lua table. A singular scalar field the bytes
// leave out reads as its default through the table's metatable (so the
// table still tells what was present, and encodes back to the same
// message); lists and maps left out are empty tables; messages and oneof
// members left out are nil. Unknown fields are skipped.
// 64-bit integers beyond 2^53 come back as decimal strings (no precision
// is lost). Throws PbError on malformed bytes.
#include <lua.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "bind/pb/PbSchema.h"
#include "bind/pb/PbWire.h"

namespace bindings::pb {

class PbDecoder {
public:
    explicit PbDecoder(lua_State* L) : L_(L) {}

    // Pushes the table decoded from `bytes` as `type`. `defaultsCache` is
    // the stack index of a table keeping each type's defaults metatable.
    void Decode(std::string_view bytes, const PbMessage& type, int defaultsCache);

private:
    void Message(PbReader& r, const PbMessage& type, int depth, std::uint32_t endGroup);
    void Element(const PbField& f, PbReader& r, int depth);
    void MapEntry(const PbField& f, PbReader entry, int map, int depth);
    void Skip(PbReader& r, std::uint8_t wireType, std::uint32_t number, int depth);
    void Default(const PbField& f);
    bool PushDefaults(const PbMessage& type);  // pushes the type's metatable, if it has defaults
    void PushSigned(std::int64_t v);
    void PushUnsigned(std::uint64_t v);
    void PushEnum(const PbField& f, std::int32_t v);
    void List(int table, const PbField& f);  // pushes the field's list, made when missing

    lua_State* L_;
    int cache_ = 0;
    std::vector<std::uint8_t> seen_;  // per nesting level: which fields the bytes had
};

}  // namespace bindings::pb
