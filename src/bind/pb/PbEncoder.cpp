/*
 * Serialises a Lua table to protobuf wire bytes appended to out_. Message walks the schema's
 * fields in order, not the table's keys, and hands each value present to Map, List or Element;
 * Element recurses into Message for nested types. Parts with a length prefix are written between
 * BeginLength and EndLength, which fills in the length once it is known. Errors leave as PbError
 * through Fail, which reads element_ to name the list position, so code that enters or leaves a
 * list or a nested message must keep that member current.
 */
#include "bind/pb/PbEncoder.h"

#include <google/protobuf/descriptor.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace bindings::pb {

namespace gp = google::protobuf;

namespace {

constexpr int kCData = 10;  // LuaJIT's type tag for FFI data (int64_t boxes among them)

// Puts the magnitude in u and the signed value in s: "-5" gives u = 5 and s = -5. Without a minus
// sign, s wraps for values above the int64 maximum, so callers must look at u first. Empty text, a
// lone "-" and values beyond 64 bits return false.
bool ParseDecimal(std::string_view text, std::int64_t& s, std::uint64_t& u, bool& negative) {
    negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), u);
    // Parsing must reach the end of the text, so "12x" is refused rather than read as 12.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of 2^63 is the
        // int64 minimum. The negation is done unsigned because negating that value as signed would
        // overflow.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return false;
        s = static_cast<std::int64_t>(0 - u);
    } else {
        s = static_cast<std::int64_t>(u);
    }
    return true;
}

}  // namespace

// The index must be absolute, since values are pushed before it is read. Callers pass only strings
// and FFI data, so lua_tolstring never converts a number in place.
std::string PbEncoder::IntegerText(int index) {
    std::size_t len = 0;
    if (lua_type(L_, index) != kCData) {
        const char* p = lua_tolstring(L_, index, &len);
        return std::string(p, len);
    }
    // The Lua API does not convert FFI data to text, so the global tostring does it. The text is
    // copied before the pop, as Lua may free the string afterwards. Integer boxes then lose their
    // suffix ("5ULL" becomes "5"); other FFI data yields text that ParseDecimal refuses.
    lua_getglobal(L_, "tostring");
    lua_pushvalue(L_, index);
    lua_call(L_, 1, 1);
    const char* p = lua_tolstring(L_, -1, &len);
    std::string text(p ? p : "", p ? len : 0);
    lua_pop(L_, 1);
    while (!text.empty() && (text.back() == 'L' || text.back() == 'U')) text.pop_back();
    return text;
}

// Always throws, and callers count on it: they go on without a return, as if the value had passed.
// element_ is 1-based, and 0 means the value is not directly in a list, so no position is shown.
void PbEncoder::Fail(const PbField& f, const std::string& what) {
    std::string where = "field '" + f.fullName + "'";
    if (element_ > 0) where += " [" + std::to_string(element_) + "]";
    throw PbError(where + ": " + what);
}

void PbEncoder::Wrong(const PbField& f, int index, const char* expected) {
    Fail(f, std::string(expected) + " expected, got " + lua_typename(L_, lua_type(L_, index)));
}

std::size_t PbEncoder::BeginLength() {
    out_.push_back('\0');  // most parts are shorter than 128 bytes: one length byte
    // The result is where the payload starts, with the reserved byte just before it. It is an
    // offset because out_ may reallocate while the payload is written.
    return out_.size();
}

void PbEncoder::EndLength(std::size_t start) {
    std::size_t length = out_.size() - start;
    if (length < 0x80) {
        out_[start - 1] = static_cast<char>(length);
        return;
    }
    // A longer length needs more bytes, so the payload is shifted right by the extra ones. For 300
    // the size is 2: one byte is inserted, 0xAC goes to start - 1 and 0x02 to start. Inner parts
    // close before outer ones, so the shift never moves an outer start.
    int size = VarintSize(length);
    out_.insert(start, static_cast<std::size_t>(size - 1), '\0');
    std::uint64_t v = length;
    for (std::size_t i = start - 1; v >= 0x80; ++i, v >>= 7) out_[i] = static_cast<char>(v | 0x80);
    out_[start - 1 + static_cast<std::size_t>(size) - 1] = static_cast<char>(v);
}

// The index must be absolute, because each field pushes values on top of the table.
void PbEncoder::Message(int index, const PbMessage& type, int depth) {
    if (depth > kMaxNesting)
        throw PbError(type.fullName + ": nested deeper than " + std::to_string(kMaxNesting) +
                      " levels (a table that contains itself?)");
    if (!lua_checkstack(L_, 8)) throw PbError("Lua stack exhausted");
    std::vector<const PbField*> chosen;  // the member set in each oneof
    if (!type.oneofs.empty()) chosen.resize(type.oneofs.size());
    for (const PbField& f : type.fields) {
        lua_pushlstring(L_, f.name.data(), f.name.size());
        // The raw read bypasses the metatable PbDecoder attaches, so a field that merely reads as
        // its default counts as absent and is not written.
        lua_rawget(L_, index);
        int value = lua_gettop(L_);
        if (lua_isnil(L_, value)) {
            lua_pop(L_, 1);
            continue;
        }
        if (f.oneof >= 0) {
            // Holds the first member found for this oneof. A second non-nil one is an error,
            // because the wire format would keep only the last and silently lose the other.
            const PbField*& member = chosen[static_cast<std::size_t>(f.oneof)];
            if (member != nullptr)
                Fail(f, "'" + member->name + "' of the same oneof '" + type.oneofs[static_cast<std::size_t>(f.oneof)] +
                            "' is set too");
            member = &f;
        }
        if (f.map) {
            Map(f, value, depth);
        } else if (f.repeated) {
            // A field with presence is written even when zero, since being set carries meaning.
            // Without presence a zero is left out, because the reader restores it as the default.
            List(f, value, depth);
        } else if (f.presence || !IsZero(f, value)) {
            Tag(f, f.wireType);
            Element(f, value, depth);
        }
        lua_pop(L_, 1);
    }
}

void PbEncoder::List(const PbField& f, int index, int depth) {
    if (!lua_istable(L_, index)) Wrong(f, index, "table");
    int n = static_cast<int>(lua_objlen(L_, index));
    // An empty list writes nothing at all, not even a packed tag with length 0.
    if (n == 0) return;
    std::size_t start = 0;
    // A packed list has one tag and one length for all elements: {1, 2, 3} in int32 field 4
    // becomes 22 03 01 02 03. Unpacked, each element repeats the tag: 20 01 20 02 20 03.
    if (f.packed) {
        Tag(f, 2);
        start = BeginLength();
    }
    for (int i = 1; i <= n; ++i) {
        // Set before the element is written so that an error in it names its position; a nil
        // inside the range fails in Element this way.
        element_ = i;
        lua_rawgeti(L_, index, i);
        if (!f.packed) Tag(f, f.wireType);
        Element(f, lua_gettop(L_), depth);
        lua_pop(L_, 1);
    }
    // Without this reset, errors in later fields would carry the last position of this list.
    element_ = 0;
    if (f.packed) EndLength(start);
}

void PbEncoder::Map(const PbField& f, int index, int depth) {
    if (!lua_istable(L_, index)) Wrong(f, index, "table");
    const PbField& key = f.message->fields[0];
    const PbField& value = f.message->fields[1];
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
        int k = lua_gettop(L_) - 1;
        // Each pair becomes one length-delimited entry. Key and value are both written even when
        // zero, and entries follow lua_next order, so the order of pairs in the output is not
        // fixed.
        Tag(f, 2);
        std::size_t start = BeginLength();
        Tag(key, key.wireType);
        // The key must stay untouched on the stack, since converting a number key to a string in
        // place would confuse lua_next. Element reads numbers with lua_tonumber, which leaves them
        // as they are.
        Element(key, k, depth);
        Tag(value, value.wireType);
        Element(value, k + 1, depth);
        EndLength(start);
        lua_pop(L_, 1);  // keeps the key for lua_next
    }
}

// Decides whether a value without presence may be dropped. Answering false at worst costs bytes:
// the text "0" in an int64 field is written out. A table also gives false and so reaches Element,
// which checks its type.
bool PbEncoder::IsZero(const PbField& f, int index) {
    switch (lua_type(L_, index)) {
        case LUA_TNUMBER: {
            double d = lua_tonumber(L_, index);
            // Negative zero equals 0 but has its own bit pattern, so it is written to keep the
            // sign.
            return d == 0 && !std::signbit(d);
        }
        case LUA_TBOOLEAN: return lua_toboolean(L_, index) == 0;
        case LUA_TSTRING:
            if (f.type == gp::FieldDescriptor::TYPE_ENUM) return EnumValue(f, index) == 0;
            return f.type == gp::FieldDescriptor::TYPE_STRING || f.type == gp::FieldDescriptor::TYPE_BYTES
                       ? lua_objlen(L_, index) == 0
                       : false;
        default: return false;
    }
}

std::int64_t PbEncoder::Signed(const PbField& f, int index, std::int64_t min, std::int64_t max) {
    std::int64_t s = 0;
    std::uint64_t u = 0;
    bool negative = false;
    switch (lua_type(L_, index)) {
        case LUA_TNUMBER: {
            double d = lua_tonumber(L_, index);
            // NaN fails here, since it is unequal to itself. Infinity equals its own floor and is
            // caught by the range check, which must precede the cast because converting an
            // out-of-range double is undefined.
            if (d != std::floor(d)) Fail(f, "number has no integer representation");
            // 2^63 is exact as a double; anything at or above it is out of range.
            if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) Fail(f, "integer out of range");
            s = static_cast<std::int64_t>(d);
            break;
        }
        case LUA_TSTRING:
        case kCData: {
            // 64-bit values beyond 2^53 travel as decimal text or LuaJIT int64 boxes ("-5LL").
            if (max <= std::numeric_limits<std::int32_t>::max() && lua_type(L_, index) == LUA_TSTRING)
                Wrong(f, index, "number");
            std::string text = IntegerText(index);
            if (!ParseDecimal(text, s, u, negative)) Fail(f, "'" + text + "' is not a decimal integer");
            // ParseDecimal accepts the whole unsigned range, and 9223372036854775808 would have
            // wrapped to a negative s that passes the final check for 64-bit fields.
            if (!negative && u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                Fail(f, "integer out of range");
            break;
        }
        default: Wrong(f, index, "number");
    }
    // This narrows to the field's own width: 3000000000 fits in s but fails for an int32 field.
    if (s < min || s > max) Fail(f, "integer " + std::to_string(s) + " out of range");
    return s;
}

std::uint64_t PbEncoder::Unsigned(const PbField& f, int index, std::uint64_t max) {
    if (lua_type(L_, index) == LUA_TNUMBER) {
        double d = lua_tonumber(L_, index);
        if (d != std::floor(d)) Fail(f, "number has no integer representation");
        // The upper bound is 2^64, which is exact as a double, while the uint64 maximum is not.
        if (d < 0 || d >= 18446744073709551616.0) Fail(f, "integer out of range");
        auto u = static_cast<std::uint64_t>(d);
        if (u > max) Fail(f, "integer " + std::to_string(u) + " out of range");
        return u;
    }
    if (lua_type(L_, index) != LUA_TSTRING && lua_type(L_, index) != kCData) Wrong(f, index, "number");
    if (max <= std::numeric_limits<std::uint32_t>::max() && lua_type(L_, index) == LUA_TSTRING)
        Wrong(f, index, "number");
    std::string text = IntegerText(index);
    std::int64_t s = 0;
    std::uint64_t u = 0;
    bool negative = false;
    if (!ParseDecimal(text, s, u, negative)) Fail(f, "'" + text + "' is not a decimal integer");
    // u holds only the magnitude, so "-5" would otherwise pass as 5. "-0" is accepted as 0.
    if (negative && u != 0) Fail(f, "integer out of range");
    if (u > max) Fail(f, "integer " + text + " out of range");
    return u;
}

// A name must exist in the schema, but a number only has to fit in 32 bits, so unknown values that
// PbDecoder returned as numbers can be written back.
std::int32_t PbEncoder::EnumValue(const PbField& f, int index) {
    if (lua_type(L_, index) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* p = lua_tolstring(L_, index, &len);
        auto it = f.enumType->byName.find(std::string(p, len));
        if (it == f.enumType->byName.end())
            Fail(f, "'" + std::string(p, len) + "' is not a value of " + f.enumType->fullName);
        return it->second;
    }
    if (lua_type(L_, index) != LUA_TNUMBER) Wrong(f, index, "enum name or number");
    return static_cast<std::int32_t>(
        Signed(f, index, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Writes the value alone; the caller has already written the tag. Only a group adds a tag, to
// close itself.
void PbEncoder::Element(const PbField& f, int index, int depth) {
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    switch (f.type) {
        case gp::FieldDescriptor::TYPE_DOUBLE:
            if (lua_type(L_, index) != LUA_TNUMBER) Wrong(f, index, "number");
            PutFixed64(out_, std::bit_cast<std::uint64_t>(static_cast<double>(lua_tonumber(L_, index))));
            return;
        case gp::FieldDescriptor::TYPE_FLOAT:
            if (lua_type(L_, index) != LUA_TNUMBER) Wrong(f, index, "number");
            PutFixed32(out_, std::bit_cast<std::uint32_t>(static_cast<float>(lua_tonumber(L_, index))));
            return;
        case gp::FieldDescriptor::TYPE_INT32:
            // The cast from int64 sign-extends, so a negative int32 takes ten bytes, as the wire
            // format requires: -1 becomes nine FF bytes and 01.
            PutVarint(out_, static_cast<std::uint64_t>(Signed(f, index, i32min, i32max)));
            return;
        case gp::FieldDescriptor::TYPE_INT64:
            PutVarint(out_, static_cast<std::uint64_t>(Signed(f, index, i64min, i64max)));
            return;
        // ZigZag maps small magnitudes to small codes (0, -1, 1, -2 become 0, 1, 2, 3), so
        // negative values stay short.
        case gp::FieldDescriptor::TYPE_SINT32: PutVarint(out_, ZigZag(Signed(f, index, i32min, i32max))); return;
        case gp::FieldDescriptor::TYPE_SINT64: PutVarint(out_, ZigZag(Signed(f, index, i64min, i64max))); return;
        case gp::FieldDescriptor::TYPE_UINT32: PutVarint(out_, Unsigned(f, index, u32max)); return;
        case gp::FieldDescriptor::TYPE_UINT64: PutVarint(out_, Unsigned(f, index, u64max)); return;
        case gp::FieldDescriptor::TYPE_FIXED32:
            PutFixed32(out_, static_cast<std::uint32_t>(Unsigned(f, index, u32max)));
            return;
        case gp::FieldDescriptor::TYPE_FIXED64: PutFixed64(out_, Unsigned(f, index, u64max)); return;
        case gp::FieldDescriptor::TYPE_SFIXED32:
            PutFixed32(out_, static_cast<std::uint32_t>(Signed(f, index, i32min, i32max)));
            return;
        case gp::FieldDescriptor::TYPE_SFIXED64:
            PutFixed64(out_, static_cast<std::uint64_t>(Signed(f, index, i64min, i64max)));
            return;
        case gp::FieldDescriptor::TYPE_BOOL:
            if (lua_type(L_, index) != LUA_TBOOLEAN) Wrong(f, index, "boolean");
            out_.push_back(lua_toboolean(L_, index) ? '\1' : '\0');
            return;
        case gp::FieldDescriptor::TYPE_ENUM:
            PutVarint(out_, static_cast<std::uint64_t>(static_cast<std::int64_t>(EnumValue(f, index))));
            return;
        case gp::FieldDescriptor::TYPE_STRING:
        case gp::FieldDescriptor::TYPE_BYTES: {
            // The type test comes first because lua_tolstring would also accept a number and turn
            // it into a string on the stack.
            if (lua_type(L_, index) != LUA_TSTRING) Wrong(f, index, "string");
            std::size_t len = 0;
            const char* p = lua_tolstring(L_, index, &len);
            PutVarint(out_, len);
            out_.append(p, len);
            return;
        }
        case gp::FieldDescriptor::TYPE_MESSAGE: {
            if (!lua_istable(L_, index)) Wrong(f, index, "table");
            // The list position belongs to the outer field, so it is set aside while the nested
            // message is written, then restored in case more of the list follows.
            int element = element_;
            element_ = 0;
            std::size_t start = BeginLength();
            Message(index, *f.message, depth + 1);
            EndLength(start);
            element_ = element;
            return;
        }
        case gp::FieldDescriptor::TYPE_GROUP: {
            if (!lua_istable(L_, index)) Wrong(f, index, "table");
            int element = element_;
            element_ = 0;
            Message(index, *f.message, depth + 1);
            // A group carries no length; this end tag with the same field number marks where it
            // stops, and PbDecoder checks that the numbers match.
            Tag(f, 4);
            element_ = element;
            return;
        }
        default: Fail(f, "unsupported field type");
    }
}

}  // namespace bindings::pb
