/*
 * Builds Lua tables from protobuf wire bytes by recursive descent, leaving the result on the Lua
 * stack. Message reads tags and looks up fields, then Element pushes one value per call and
 * recurses into Message for nested messages and groups. Repeated and map fields first fetch their
 * table through List, so occurrences scattered over the bytes gather in one place. The levels
 * share seen_ as a stack of flags and cache_ as an absolute stack index, both set up by Decode.
 * Helpers keep the Lua stack balanced, because each caller relies on its value being on top.
 */
#include "bind/pb/PbDecoder.h"

#include <google/protobuf/descriptor.h>

#include <bit>
#include <charconv>

namespace bindings::pb {

namespace gp = google::protobuf;

namespace {

constexpr std::int64_t kExact = std::int64_t{1} << 53;  // larger integers are not exact as doubles

bool IsWireCompatible(const PbField& f, std::uint8_t wireType) {
    // f.wireType is the type of a single element. A repeated fixed32 field (5) therefore accepts
    // both 5 and the packed form 2, while a repeated string accepts only 2 and a singular number
    // only its own type.
    if (wireType == f.wireType) return true;
    // A packed list of numbers, whichever way the field is declared.
    return f.repeated && wireType == 2 && f.wireType != 2 && f.wireType != 3;
}

}  // namespace

void PbDecoder::Decode(std::string_view bytes, const PbMessage& type, int defaultsCache) {
    // A relative index would shift with the first push, so it is made absolute: with 5 values on
    // the stack, -2 becomes 5 - 2 + 1 = 4. The index must name a real stack slot; a pseudo-index
    // such as the registry would come out wrong.
    cache_ = defaultsCache > 0 ? defaultsCache : lua_gettop(L_) + defaultsCache + 1;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    PbReader r{p, p + bytes.size(), p};
    // A decode that threw leaves its flags behind, so they are dropped before a new one starts.
    seen_.clear();
    Message(r, type, 0, 0);
}

void PbDecoder::PushSigned(std::int64_t v) {
    // 9007199254740992 (2^53) still becomes a number; 9007199254740993 becomes text. The same
    // holds on the negative side.
    if (v >= -kExact && v <= kExact) {
        lua_pushnumber(L_, static_cast<lua_Number>(v));
        return;
    }
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L_, buf, static_cast<std::size_t>(end - buf));
}

void PbDecoder::PushUnsigned(std::uint64_t v) {
    if (v <= static_cast<std::uint64_t>(kExact)) {
        lua_pushnumber(L_, static_cast<lua_Number>(v));
        return;
    }
    // The largest value, 18446744073709551615, has 20 digits, so the conversion cannot run out of
    // room and ec needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L_, buf, static_cast<std::size_t>(end - buf));
}

// Pushes the name when the schema knows the value, else the number; PbEncoder::EnumValue accepts
// either form, so both can be encoded again.
void PbDecoder::PushEnum(const PbField& f, std::int32_t v) {
    auto it = f.enumType->byValue.find(v);
    if (it == f.enumType->byValue.end()) lua_pushnumber(L_, v);  // a value newer than our schema
    else lua_pushlstring(L_, it->second.data(), it->second.size());
}

void PbDecoder::List(int table, const PbField& f) {
    lua_pushlstring(L_, f.name.data(), f.name.size());
    lua_rawget(L_, table);
    if (!lua_isnil(L_, -1)) return;
    lua_pop(L_, 1);
    lua_newtable(L_);
    // The list is pushed a second time because lua_rawset pops the key and the value; the first
    // copy stays on top for the caller.
    lua_pushlstring(L_, f.name.data(), f.name.size());
    lua_pushvalue(L_, -2);
    lua_rawset(L_, table);
}

// Pushes one table. endGroup is 0 for a message that ends with its bytes, or the field number of a
// group that must be closed by its end tag; 0 is free for this because no valid field has that
// number.
void PbDecoder::Message(PbReader& r, const PbMessage& type, int depth, std::uint32_t endGroup) {
    if (depth > kMaxNesting) r.Fail(("message nested deeper than " + std::to_string(kMaxNesting) + " levels").c_str());
    // Every nesting level keeps values on the Lua stack while the next one runs, so each level
    // reserves its own slots.
    if (!lua_checkstack(L_, 8)) throw PbError("Lua stack exhausted");
    lua_createtable(L_, 0, static_cast<int>(type.fields.size()));
    int table = lua_gettop(L_);
    // This level's flags start at base. Nested levels append behind them and may reallocate the
    // vector, so flags are reached by index, never by a kept pointer.
    std::size_t base = seen_.size();
    seen_.resize(base + type.fields.size(), 0);
    bool ended = endGroup == 0;
    while (!r.AtEnd()) {
        std::uint64_t tag = r.Varint();
        auto number = static_cast<std::uint32_t>(tag >> 3);
        auto wireType = static_cast<std::uint8_t>(tag & 7);
        // The upper bound is tested on the full 64-bit value, since the cast to 32 bits would let
        // 2^32 + 1 pass as field 1.
        if (number == 0 || (tag >> 3) > 0x1fffffff) r.Fail("invalid field number");
        if (wireType > 5) r.Fail("invalid wire type");
        if (wireType == 4) {
            if (number != endGroup) r.Fail("end of a group that was not started");
            ended = true;
            break;
        }
        const PbField* f = type.Find(number);
        if (f == nullptr) {
            Skip(r, wireType, number, depth);
            continue;
        }
        if (!IsWireCompatible(*f, wireType)) r.Fail(("wrong wire type for field '" + f->fullName + "'").c_str());
        // The flag index is the field's position in type.fields, which requires Find to return a
        // pointer into that array.
        seen_[base + static_cast<std::size_t>(f - type.fields.data())] = 1;
        if (f->map) {
            List(table, *f);
            MapEntry(*f, r.Part(), lua_gettop(L_), depth);
            lua_pop(L_, 1);
        } else if (f->repeated) {
            List(table, *f);
            int list = lua_gettop(L_);
            // Elements are appended after those from earlier occurrences: a packed run of three
            // followed by a single element puts the latter at index 4.
            int n = static_cast<int>(lua_objlen(L_, list));
            // The field's elements are not length-delimited themselves, so wire type 2 here can
            // only mean a packed run.
            if (wireType == 2 && f->wireType != 2) {
                PbReader packed = r.Part();
                while (!packed.AtEnd()) {
                    Element(*f, packed, depth);
                    lua_rawseti(L_, list, ++n);
                }
            } else {
                Element(*f, r, depth);
                lua_rawseti(L_, list, n + 1);
            }
            lua_pop(L_, 1);
        } else {
            if (f->oneof >= 0) {
                // The last member read wins, as for any repeated singular field.
                for (std::size_t i = 0; i < type.fields.size(); ++i) {
                    const PbField& other = type.fields[i];
                    if (&other == f || other.oneof != f->oneof || !seen_[base + i]) continue;
                    // The flag is cleared along with the table entry, so seen_ keeps matching what
                    // the table holds. Bytes with member a and then b leave only b.
                    seen_[base + i] = 0;
                    lua_pushlstring(L_, other.name.data(), other.name.size());
                    lua_pushnil(L_);
                    lua_rawset(L_, table);
                }
            }
            lua_pushlstring(L_, f->name.data(), f->name.size());
            Element(*f, r, depth);
            lua_rawset(L_, table);
        }
    }
    if (!ended) r.Fail("group without its end");
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
        const PbField& f = type.fields[i];
        // A repeated field that did occur already has its table from List, even if its packed run
        // was empty.
        if (seen_[base + i] || !f.repeated) continue;
        lua_pushlstring(L_, f.name.data(), f.name.size());
        lua_newtable(L_);
        lua_rawset(L_, table);
    }
    // The flags of this level are removed so that the parent's flags are again the last ones in
    // the vector.
    seen_.resize(base);
    if (PushDefaults(type)) lua_setmetatable(L_, table);
}

bool PbDecoder::PushDefaults(const PbMessage& type) {
    // cache[type] = { __index = { field = default, ... } }, or false when the
    // type has no scalar fields outside a oneof.
    lua_pushlightuserdata(L_, const_cast<PbMessage*>(&type));
    lua_rawget(L_, cache_);
    // nil means the type was not looked at yet, false that it has no defaults, and a table is the
    // finished metatable. Only the last case leaves a value on the stack.
    if (!lua_isnil(L_, -1)) {
        if (lua_toboolean(L_, -1)) return true;
        lua_pop(L_, 1);
        return false;
    }
    lua_pop(L_, 1);
    lua_pushlightuserdata(L_, const_cast<PbMessage*>(&type));
    lua_newtable(L_);
    lua_newtable(L_);
    int count = 0;
    for (const PbField& f : type.fields) {
        if (f.repeated || f.message != nullptr || f.oneof >= 0) continue;
        lua_pushlstring(L_, f.name.data(), f.name.size());
        Default(f);
        lua_rawset(L_, -3);
        ++count;
    }
    lua_setfield(L_, -2, "__index");
    if (count == 0) {
        lua_pop(L_, 1);
        lua_pushboolean(L_, 0);
        lua_rawset(L_, cache_);
        return false;
    }
    // One copy goes into the cache and the other stays on top for lua_setmetatable.
    lua_pushvalue(L_, -1);
    lua_insert(L_, -3);  // meta, key, meta
    lua_rawset(L_, cache_);
    return true;
}

// Pushes one value in the same form Element would give it, so a default beyond 2^53 is also text
// and an enum default also a name. Message types have none and push nil.
void PbDecoder::Default(const PbField& f) {
    switch (f.type) {
        case gp::FieldDescriptor::TYPE_DOUBLE:
        case gp::FieldDescriptor::TYPE_FLOAT: lua_pushnumber(L_, f.defaultNumber); return;
        case gp::FieldDescriptor::TYPE_INT32:
        case gp::FieldDescriptor::TYPE_SINT32:
        case gp::FieldDescriptor::TYPE_SFIXED32:
        case gp::FieldDescriptor::TYPE_INT64:
        case gp::FieldDescriptor::TYPE_SINT64:
        case gp::FieldDescriptor::TYPE_SFIXED64: PushSigned(f.defaultInt); return;
        case gp::FieldDescriptor::TYPE_UINT32:
        case gp::FieldDescriptor::TYPE_FIXED32:
        case gp::FieldDescriptor::TYPE_UINT64:
        case gp::FieldDescriptor::TYPE_FIXED64: PushUnsigned(f.defaultUInt); return;
        case gp::FieldDescriptor::TYPE_BOOL: lua_pushboolean(L_, f.defaultBool); return;
        case gp::FieldDescriptor::TYPE_ENUM: PushEnum(f, static_cast<std::int32_t>(f.defaultInt)); return;
        case gp::FieldDescriptor::TYPE_STRING:
        case gp::FieldDescriptor::TYPE_BYTES: lua_pushlstring(L_, f.defaultString.data(), f.defaultString.size()); return;
        default: lua_pushnil(L_); return;
    }
}

// Reads one value at r and pushes it. The caller has already consumed the tag and checked the wire
// type.
void PbDecoder::Element(const PbField& f, PbReader& r, int depth) {
    switch (f.type) {
        case gp::FieldDescriptor::TYPE_DOUBLE: lua_pushnumber(L_, std::bit_cast<double>(r.Fixed64())); return;
        case gp::FieldDescriptor::TYPE_FLOAT: lua_pushnumber(L_, std::bit_cast<float>(r.Fixed32())); return;
        case gp::FieldDescriptor::TYPE_INT32:
            // A negative int32 travels sign-extended to 64 bits, so only the low 32 bits are kept
            // and read as signed: 0xFFFFFFFFFFFFFFFF gives 0xFFFFFFFF and then -1.
            lua_pushnumber(L_, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Varint())));
            return;
        case gp::FieldDescriptor::TYPE_INT64: PushSigned(static_cast<std::int64_t>(r.Varint())); return;
        case gp::FieldDescriptor::TYPE_UINT32: lua_pushnumber(L_, static_cast<std::uint32_t>(r.Varint())); return;
        case gp::FieldDescriptor::TYPE_UINT64: PushUnsigned(r.Varint()); return;
        case gp::FieldDescriptor::TYPE_SINT32:
            lua_pushnumber(L_, static_cast<std::int32_t>(UnZigZag(static_cast<std::uint32_t>(r.Varint()))));
            return;
        case gp::FieldDescriptor::TYPE_SINT64: PushSigned(UnZigZag(r.Varint())); return;
        case gp::FieldDescriptor::TYPE_FIXED32: lua_pushnumber(L_, r.Fixed32()); return;
        case gp::FieldDescriptor::TYPE_FIXED64: PushUnsigned(r.Fixed64()); return;
        case gp::FieldDescriptor::TYPE_SFIXED32: lua_pushnumber(L_, static_cast<std::int32_t>(r.Fixed32())); return;
        case gp::FieldDescriptor::TYPE_SFIXED64: PushSigned(static_cast<std::int64_t>(r.Fixed64())); return;
        case gp::FieldDescriptor::TYPE_BOOL: lua_pushboolean(L_, r.Varint() != 0); return;
        case gp::FieldDescriptor::TYPE_ENUM:
            PushEnum(f, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Varint())));
            return;
        case gp::FieldDescriptor::TYPE_STRING:
        case gp::FieldDescriptor::TYPE_BYTES: {
            PbReader part = r.Part();
            lua_pushlstring(L_, reinterpret_cast<const char*>(part.p), static_cast<std::size_t>(part.end - part.p));
            return;
        }
        case gp::FieldDescriptor::TYPE_MESSAGE: {
            PbReader part = r.Part();
            Message(part, *f.message, depth + 1, 0);
            return;
        }
        // A group has no length, so it is read from r itself, and its own field number tells
        // Message which end tag to wait for.
        case gp::FieldDescriptor::TYPE_GROUP: Message(r, *f.message, depth + 1, f.number); return;
        default: r.Fail("unsupported field type");
    }
}

// An entry is a small message whose key and value must be fields[0] and fields[1] of the schema.
// Two nil slots hold them until the end, since they may come in either order, be repeated (the
// last wins) or be absent.
void PbDecoder::MapEntry(const PbField& f, PbReader entry, int map, int depth) {
    const PbField& key = f.message->fields[0];
    const PbField& value = f.message->fields[1];
    lua_pushnil(L_);
    lua_pushnil(L_);
    int k = lua_gettop(L_) - 1;
    while (!entry.AtEnd()) {
        std::uint64_t tag = entry.Varint();
        auto number = static_cast<std::uint32_t>(tag >> 3);
        auto wireType = static_cast<std::uint8_t>(tag & 7);
        const PbField* f2 = number == key.number ? &key : number == value.number ? &value : nullptr;
        if (f2 == nullptr) {
            Skip(entry, wireType, number, depth);
            continue;
        }
        if (wireType != f2->wireType) entry.Fail(("wrong wire type for field '" + f2->fullName + "'").c_str());
        Element(*f2, entry, depth);
        lua_replace(L_, f2 == &key ? k : k + 1);
    }
    if (lua_isnil(L_, k)) {
        Default(key);
        lua_replace(L_, k);
    }
    if (lua_isnil(L_, k + 1)) {
        // An absent message value is decoded from zero bytes, which gives it the same empty lists
        // and defaults metatable as any other message.
        if (value.message != nullptr) {
            PbReader empty{entry.end, entry.end, entry.start};
            Message(empty, *value.message, depth + 1, 0);
        } else {
            Default(value);
        }
        lua_replace(L_, k + 1);
    }
    lua_rawset(L_, map);
}

void PbDecoder::Skip(PbReader& r, std::uint8_t wireType, std::uint32_t number, int depth) {
    switch (wireType) {
        case 0: r.Varint(); return;
        case 1: r.Fixed64(); return;
        case 2: r.Part(); return;
        case 5: r.Fixed32(); return;
        // An unknown group has no length to jump over, so its fields are skipped one by one until
        // the end tag with the same number. Groups inside it recurse, with depth bounding the
        // recursion.
        case 3: {
            if (depth > kMaxNesting) r.Fail("group nested too deeply");
            while (true) {
                if (r.AtEnd()) r.Fail("group without its end");
                std::uint64_t tag = r.Varint();
                auto inner = static_cast<std::uint8_t>(tag & 7);
                if (inner == 4) {
                    if ((tag >> 3) != number) r.Fail("end of a group that was not started");
                    return;
                }
                Skip(r, inner, static_cast<std::uint32_t>(tag >> 3), depth + 1);
            }
        }
        default: r.Fail("invalid wire type");
    }
}

}  // namespace bindings::pb
