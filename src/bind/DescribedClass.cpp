#include "bind/DescribedClass.h"

#include <memory>
#include <set>
#include <string>

#include "bind/Callable.h"
#include "bind/ClassBuilder.h"
#include "bind/Enum.h"
#include "bind/Stack.h"

namespace bindings {

namespace {

using engine::ComponentDescription;
using engine::FieldDescription;
using engine::FieldType;
using engine::FieldValue;

void PushValue(lua_State* L, const FieldValue& v) {
    std::visit([L](const auto& x) { Push(L, x); }, v);
}

FieldValue CheckValue(lua_State* L, int idx, const FieldDescription& f) {
    switch (f.type) {
        case FieldType::Bool: return Convert<bool>::Check(L, idx);
        case FieldType::Int: return Convert<int>::Check(L, idx);
        case FieldType::Float: return Convert<float>::Check(L, idx);
        case FieldType::String: return Convert<std::string>::Check(L, idx);
        case FieldType::Vector2: return Convert<engine::Vector2>::Check(L, idx);
        case FieldType::Vector3: return Convert<engine::Vector3>::Check(L, idx);
        case FieldType::Color: return Convert<engine::Color>::Check(L, idx);
        case FieldType::Enum:
            // A member's value (TextAnchor.MiddleCenter) or its name.
            if (lua_type(L, idx) == LUA_TSTRING) {
                std::string_view name = Convert<std::string_view>::Check(L, idx);
                for (std::size_t i = 0; i < f.enumNames.size(); ++i)
                    if (f.enumNames[i] == name) return static_cast<int>(i);
                throw ArgError(idx, f.typeName + " member expected, got '" + std::string(name) + "'");
            }
            return Convert<int>::Check(L, idx);
        case FieldType::Object: return CheckPointer<engine::Object>(L, idx);
        case FieldType::Custom: break;
    }
    throw ArgError(idx, "'" + f.name + "' cannot be set from scripts");
}

// What a property's accessors share: the description (kept alive with the
// whole list) and the field.
struct FieldAccess {
    std::shared_ptr<const std::vector<ComponentDescription>> all;
    const ComponentDescription* type;
    const FieldDescription* field;

    engine::Component& Self(lua_State* L) const {
        void* p = CheckObject(L, 1, *type->type);
        if (p == nullptr) throw ArgError(L, 1, type->name);
        return *type->asComponent(p);
    }
};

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

class FieldSetter final : public Callable {
public:
    explicit FieldSetter(FieldAccess access) : a_(std::move(access)) {
        name = a_.field->name;
        isMethod = true;
        minArgs = maxArgs = 2;
    }
    int Invoke(lua_State* L) override {
        engine::Component& self = a_.Self(L);
        a_.field->Assign(self, CheckValue(L, 2, *a_.field));
        return 0;
    }
    bool Accepts(lua_State* L) const override { return IsObject(L, 1, *a_.type->type); }

private:
    FieldAccess a_;
};

}  // namespace

void BindDescriptions(lua_State* L, std::vector<ComponentDescription> descriptions) {
    auto all = std::make_shared<const std::vector<ComponentDescription>>(std::move(descriptions));
    std::set<std::string> enums;
    for (const ComponentDescription& d : *all) {
        ClassBuilder b(L, *d.type, d.name);
        b.Info().engineObject = true;
        if (d.baseType && d.toBase && !b.Info().IsA(*d.baseType)) b.AddBase(*d.baseType, d.toBase);
        for (const FieldDescription& f : d.fields) {
            if (!f.InScripts()) continue;
            FieldAccess access{all, &d, &f};
            b.AddGetter(std::make_unique<FieldGetter>(access));
            if (f.Writable()) b.AddSetter(std::make_unique<FieldSetter>(access));
            if (f.type == FieldType::Enum && enums.insert(f.typeName).second) {
                Enum<int> table(L, f.typeName);
                for (std::size_t i = 0; i < f.enumNames.size(); ++i)
                    table.Value(f.enumNames[i].c_str(), static_cast<int>(i));
            }
        }
    }
}

}  // namespace bindings
