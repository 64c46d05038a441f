/*
 * Turns component descriptions into script classes whose properties read and write the described
 * fields. BindDescriptions opens a ClassBuilder per description and gives each visible field its
 * accessors. Writable vector-like fields get Lua functions generated by AccessorChunk around
 * NumbersGetter and NumbersSetter, with FieldSetter as the fallback; the other fields use
 * FieldGetter and FieldSetter directly. All accessors hold a FieldAccess, which shares ownership
 * of the description list.
 */
#include "bind/DescribedClass.h"

#include <array>
#include <memory>
#include <set>
#include <string>

#include "bind/Callable.h"
#include "bind/ClassBuilder.h"
#include "bind/Enum.h"
#include "bind/Stack.h"
#include "bind/StateData.h"
#include "bind/ValueTypes.h"

namespace bindings {

namespace {

using engine::ComponentDescription;
using engine::FieldDescription;
using engine::FieldType;
using engine::FieldValue;

// The alternative held by the variant selects the Push overload, so the field's declared type is
// not consulted.
void PushValue(lua_State* L, const FieldValue& v) {
    std::visit([L](const auto& x) { Push(L, x); }, v);
}

// Reads the argument as the field's declared type; a value that does not fit is reported by an
// exception, before the caller has assigned anything.
FieldValue CheckValue(lua_State* L, int idx, const FieldDescription& f) {
    switch (f.type) {
        case FieldType::Bool: return Convert<bool>::Check(L, idx);
        case FieldType::Int: return Convert<int>::Check(L, idx);
        case FieldType::Float: return Convert<float>::Check(L, idx);
        case FieldType::String: return Convert<std::string>::Check(L, idx);
        case FieldType::Vector2: return Convert<engine::Vector2>::Check(L, idx);
        case FieldType::Vector3: return Convert<engine::Vector3>::Check(L, idx);
        case FieldType::Quaternion: return Convert<engine::Quaternion>::Check(L, idx);
        case FieldType::Color: return Convert<engine::Color>::Check(L, idx);
        case FieldType::Enum:
            // A member's value (TextAnchor.MiddleCenter) or its name.
            if (lua_type(L, idx) == LUA_TSTRING) {
                // Testing for the exact string type matters: the string "1" is looked up as a
                // member name, not read as the number 1. With names {"Left", "Right"}, "Right"
                // gives 1, the same value the script table holds for it.
                std::string_view name = Convert<std::string_view>::Check(L, idx);
                for (std::size_t i = 0; i < f.enumNames.size(); ++i)
                    if (f.enumNames[i] == name) return static_cast<int>(i);
                throw ArgError(idx, f.typeName + " member expected, got '" + std::string(name) + "'");
            }
            return Convert<int>::Check(L, idx);
        case FieldType::Object: return CheckPointer<engine::Object>(L, idx);
        case FieldType::Custom: break;
    }
    // Reached for Custom fields, which have no conversion from Lua.
    throw ArgError(idx, "'" + f.name + "' cannot be set from scripts");
}

// What a property's accessors share: the description (kept alive with the
// whole list) and the field.
struct FieldAccess {
    // The two pointers below point into this vector. It is const, so its elements never move, and
    // each accessor's share keeps them alive.
    std::shared_ptr<const std::vector<ComponentDescription>> all;
    const ComponentDescription* type;
    const FieldDescription* field;

    // Resolves argument 1 to the component. The described type's own asComponent does the
    // conversion, since the untyped pointer may need adjusting to reach the Component part.
    engine::Component& Self(lua_State* L) const {
        void* p = CheckObject(L, 1, *type->type);
        // A null must stop here, because the result of asComponent is dereferenced.
        if (p == nullptr) throw ArgError(L, 1, type->name);
        return *type->asComponent(p);
    }
};

// Reads a field through its description and pushes it in one host call; used for fields without a
// shape and for read-only vector-like ones.
class FieldGetter final : public Callable {
public:
    explicit FieldGetter(FieldAccess access) : a_(std::move(access)) {
        name = a_.field->name;
        isMethod = true;
        minArgs = maxArgs = 1;
    }
    int Invoke(lua_State* L) override {
        PushValue(L, a_.field->get(a_.Self(L)));
        return 1;
    }
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, *a_.type->type); }

private:
    FieldAccess a_;
};

// Writes a field from a single Lua value. It also serves as the checked setter behind the
// generated accessors.
class FieldSetter final : public Callable {
public:
    explicit FieldSetter(FieldAccess access) : a_(std::move(access)) {
        name = a_.field->name;
        isMethod = true;
        minArgs = maxArgs = 2;
    }
    int Invoke(lua_State* L) override {
        engine::Component& self = a_.Self(L);
        // The value is converted before Assign runs, so a bad argument leaves the field unchanged.
        a_.field->Assign(self, CheckValue(L, 2, *a_.field));
        return 0;
    }
    // Only self is examined; a wrong value is left to CheckValue, whose message can name what was
    // expected.
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, *a_.type->type); }

private:
    FieldAccess a_;
};

// A vector-like field reaches scripts through Lua-side accessors around two
// host calls that move plain numbers: the table is made and read in Lua
// (where the compiler sees it), not with one host call per key.
struct Shape {
    engine::FieldType type;
    ValueKind kind;
    // The order must match Numbers and FromNumbers, which work by position, and the number of keys
    // must equal count.
    const char* keys;  // "x, y, z"
    int count;
};
constexpr Shape kShapes[] = {
    {FieldType::Vector2, ValueKind::Vector2, "x, y", 2},
    {FieldType::Vector3, ValueKind::Vector3, "x, y, z", 3},
    {FieldType::Quaternion, ValueKind::Quaternion, "x, y, z, w", 4},
    {FieldType::Color, ValueKind::Color, "r, g, b, a", 4},
};

// A null result means the field is not vector-like and takes the plain accessors.
const Shape* ShapeOf(FieldType type) {
    for (const Shape& s : kShapes)
        if (s.type == type) return &s;
    return nullptr;
}

// Unused places are padded with 0: a Vector2 of (3, 4) becomes {3, 4, 0, 0}, and the getter's
// count of 2 then pushes only 3 and 4.
std::array<float, 4> Numbers(const FieldValue& v) {
    if (auto* a = std::get_if<engine::Vector2>(&v)) return {a->x, a->y, 0, 0};
    if (auto* a = std::get_if<engine::Vector3>(&v)) return {a->x, a->y, a->z, 0};
    if (auto* a = std::get_if<engine::Quaternion>(&v)) return {a->x, a->y, a->z, a->w};
    const auto& c = std::get<engine::Color>(v);
    return {c.r, c.g, c.b, c.a};
}

FieldValue FromNumbers(FieldType type, const std::array<float, 4>& n) {
    switch (type) {
        case FieldType::Vector2: return engine::Vector2{n[0], n[1]};
        case FieldType::Vector3: return engine::Vector3{n[0], n[1], n[2]};
        case FieldType::Quaternion: return engine::Quaternion{n[0], n[1], n[2], n[3]};
        // Color is the remaining case, as callers pass only types listed in kShapes.
        default: return engine::Color{n[0], n[1], n[2], n[3]};
    }
}

// Returns the components as separate Lua numbers; the generated getter puts them into a table.
class NumbersGetter final : public Callable {
public:
    NumbersGetter(FieldAccess access, int count) : a_(std::move(access)), count_(count) {
        name = a_.field->name;
        isMethod = true;
        minArgs = maxArgs = 1;
    }
    int Invoke(lua_State* L) override {
        auto n = Numbers(a_.field->get(a_.Self(L)));
        for (int i = 0; i < count_; ++i) lua_pushnumber(L, n[static_cast<std::size_t>(i)]);
        return count_;
    }
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, *a_.type->type); }

private:
    FieldAccess a_;
    int count_;
};

class NumbersSetter final : public Callable {
public:
    NumbersSetter(FieldAccess access, int count) : a_(std::move(access)), count_(count) {
        name = a_.field->name;
        isMethod = true;
        // Self plus one argument per component: a Vector3 takes 4, with x at index 2 and z at
        // index 4.
        minArgs = maxArgs = 1 + count;
    }
    int Invoke(lua_State* L) override {
        engine::Component& self = a_.Self(L);
        std::array<float, 4> n{};
        for (int i = 0; i < count_; ++i) n[static_cast<std::size_t>(i)] = Convert<float>::Check(L, 2 + i);
        // Assigned once, after all components have been converted, so the field never receives a
        // partly read value.
        a_.field->Assign(self, FromNumbers(a_.field->type, n));
        return 0;
    }
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, *a_.type->type); }

private:
    FieldAccess a_;
    int count_;
};

// Stack in: the numbers getter, the numbers setter, the checked setter (for
// anything that is not a plain table of numbers: it raises the usual
// errors), the metatable. Out: getter, setter.
std::string AccessorChunk(const Shape& s) {
    // Splits the key list into three code fragments. For "x, y" they are "x = x, y = y" for the
    // table, "v.x, v.y" for the reads, and a type test on x and y joined by "and".
    std::string keys = s.keys;
    std::string fields, reads, checks;
    std::size_t start = 0;
    for (int i = 0; i < s.count; ++i) {
        std::size_t comma = keys.find(',', start);
        std::string k = keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!k.empty() && k.front() == ' ') k.erase(0, 1);
        start = comma == std::string::npos ? keys.size() : comma + 1;
        fields += (i ? ", " : "") + k + " = " + k;
        reads += (i ? ", " : "") + std::string("v.") + k;
        checks += (i ? " and " : "") + std::string("type(") + k + ") == \"number\"";
    }
    // The chunk takes its four helpers as arguments and returns two closures over them. The setter
    // reads the components into locals first, so the values tested are the ones passed on;
    // anything but a table of numbers goes to checked with the same self and v.
    return "local get, set, checked, mt = ...\n"
           "local setmetatable, type = setmetatable, type\n"
           "return function(self) local " + keys + " = get(self) return setmetatable({" + fields + "}, mt) end,\n"
           "function(self, v)\n"
           "  if type(v) == \"table\" then\n"
           "    local " + keys + " = " + reads + "\n"
           "    if " + checks + " then return set(self, " + keys + ") end\n"
           "  end\n"
           "  return checked(self, v)\n"
           "end\n";
}

}  // namespace

void BindDescriptions(lua_State* L, std::vector<ComponentDescription> descriptions) {
    auto all = std::make_shared<const std::vector<ComponentDescription>>(std::move(descriptions));
    std::set<std::string> enums;
    for (const ComponentDescription& d : *all) {
        ClassBuilder b(L, *d.type, d.name);
        b.Info().engineObject = true;
        // The IsA test avoids a second link when the class already reaches this base.
        if (d.baseType && d.toBase && !b.Info().IsA(*d.baseType)) b.AddBase(*d.baseType, d.toBase);
        for (const FieldDescription& f : d.fields) {
            if (!f.InScripts()) continue;
            FieldAccess access{all, &d, &f};
            const Shape* shape = ShapeOf(f.type);
            // A read-only vector-like field takes the other branch, as the generated pair needs a
            // setter.
            if (shape && f.Writable()) {
                StateData& data = StateData::Get(L);
                std::string chunk = AccessorChunk(*shape);
                if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=accessor") != 0) {
                    // Copied before the pop, after which Lua may collect the string.
                    std::string message = lua_tostring(L, -1);
                    lua_pop(L, 1);
                    throw std::logic_error("accessor of " + d.name + "." + f.name + ": " + message);
                }
                // The four pushes follow the order in which the chunk unpacks its arguments: get,
                // set, checked, mt.
                PushCallable(L, data.Keep(std::make_unique<NumbersGetter>(access, shape->count)));
                PushCallable(L, data.Keep(std::make_unique<NumbersSetter>(access, shape->count)));
                PushCallable(L, data.Keep(std::make_unique<FieldSetter>(access)));
                PushValueMetatable(L, shape->kind);
                lua_call(L, 4, 2);  // getter, setter
                // The setter is the second result and so lies on top; it has to be stored first.
                b.SetSetterFunction(f.name);
                b.SetGetterFunction(f.name);
            } else {
                b.AddGetter(std::make_unique<FieldGetter>(access));
                if (f.Writable()) b.AddSetter(std::make_unique<FieldSetter>(access));
            }
            // Several fields may share one enumeration; insert reports true only for the first, so
            // its table is built once. Members are numbered from 0 by position, as CheckValue
            // numbers them.
            if (f.type == FieldType::Enum && enums.insert(f.typeName).second) {
                Enum<int> table(L, f.typeName);
                for (std::size_t i = 0; i < f.enumNames.size(); ++i)
                    table.Value(f.enumNames[i].c_str(), static_cast<int>(i));
            }
        }
    }
}

}  // namespace bindings
