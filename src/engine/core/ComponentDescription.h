#pragma once
// What the engine knows of one component type, written once: its name, its
// base, and its fields with their types, accessors, checks and enum names
// (and an editor label and markings). Template and scene files read fields
// through it (ComponentRegistry); the binding layer makes the script class,
// its properties and enum tables from it; the script API page is printed
// from it. Adding a component type is writing one description:
//
//   Describe<Text, Graphic>("Text")
//       .Field("text", &Text::GetText, &Text::SetText).Doc("The string shown.")
//       .Field("fontSize", &Text::fontSize).Check([](int v) { if (v < 1) throw ...; })
//       .Field("alignment", &Text::alignment, kTextAnchor)
//       .Getter("preferredWidth", &Text::PreferredWidth)
//
// Methods stay with the hand-written bindings of the type; a description
// covers what is data.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldContext.h"
#include "engine/core/FieldValue.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {

// An enumeration as scripts and files name it: value i is names[i].
struct EnumNames {
    std::string_view name;  // the script table ("TextAnchor")
    std::span<const std::string_view> values;
};

struct FieldDescription {
    std::string name;
    FieldType type = FieldType::Custom;
    // Enum: the enumeration's script name; Object: the class expected.
    std::string typeName;
    std::vector<std::string> enumNames;
    // Empty get: not seen by scripts. Empty set: read-only.
    std::function<FieldValue(const Component&)> get;
    std::function<void(Component&, const FieldValue&)> set;
    // Throws std::invalid_argument with the reason a value is refused.
    std::function<void(const FieldValue&)> check;
    // Reads the field from its template or scene value (given the field
    // itself, so that it sees the field as finally described); empty: not in files.
    std::function<void(const FieldDescription&, Component&, const nlohmann::json&, const FieldContext&)> read;
    std::string label;                  // for the editor; the name when empty
    std::vector<std::string> markings;  // editor hints ("hidden", "multiline")
    std::string doc;                    // one line for the API page

    bool InScripts() const { return static_cast<bool>(get); }
    bool InFiles() const { return static_cast<bool>(read); }
    bool Writable() const { return static_cast<bool>(set); }
    // Checks (enum range, the field's own check) and sets; throws
    // std::invalid_argument naming what is wrong.
    void Assign(Component& component, const FieldValue& value) const;
    // The value of a file for a field of a plain type ("expected a number, got ...").
    FieldValue Parse(const nlohmann::json& value) const;
    // Reads the field from a file; throws std::invalid_argument with the reason.
    void ReadFile(Component& component, const nlohmann::json& value, const FieldContext& context) const {
        read(*this, component, value, context);
    }
};

struct ComponentDescription {
    std::string name;
    std::string base;  // the name of the described base; "" for the root
    const std::type_info* type = nullptr;
    const std::type_info* baseType = nullptr;
    void* (*toBase)(void*) = nullptr;          // T* -> Base*
    Component* (*asComponent)(void*) = nullptr;  // T* -> Component*
    bool (*is)(const Component&) = nullptr;    // the component is a T
    // Empty for a base that is never made on its own (Graphic, Selectable).
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDescription> fields;  // its own; the base's come with the base
    std::string label;
    std::vector<std::string> markings;
    std::string doc;

    const FieldDescription* OwnField(std::string_view fieldName) const;
};

namespace detail {

template <class V>
struct FieldTraits {
    static_assert(sizeof(V) == 0, "no field type for this C++ type");
};
template <>
struct FieldTraits<bool> {
    static constexpr FieldType kType = FieldType::Bool;
    using Held = bool;
};
template <class V>
    requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
struct FieldTraits<V> {
    static constexpr FieldType kType = FieldType::Int;
    using Held = int;
};
template <class V>
    requires std::is_floating_point_v<V>
struct FieldTraits<V> {
    static constexpr FieldType kType = FieldType::Float;
    using Held = float;
};
template <class V>
    requires std::is_enum_v<V>
struct FieldTraits<V> {
    static constexpr FieldType kType = FieldType::Enum;
    using Held = int;
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldType kType = FieldType::String;
    using Held = std::string;
};
template <>
struct FieldTraits<Vector2> {
    static constexpr FieldType kType = FieldType::Vector2;
    using Held = Vector2;
};
template <>
struct FieldTraits<Vector3> {
    static constexpr FieldType kType = FieldType::Vector3;
    using Held = Vector3;
};
template <>
struct FieldTraits<Quaternion> {
    static constexpr FieldType kType = FieldType::Quaternion;
    using Held = Quaternion;
};
template <>
struct FieldTraits<Color> {
    static constexpr FieldType kType = FieldType::Color;
    using Held = Color;
};
template <class U>
    requires std::is_base_of_v<Object, U>
struct FieldTraits<U*> {
    static constexpr FieldType kType = FieldType::Object;
    using Held = Object*;
    using Target = U;
};
template <class U>
struct FieldTraits<Ref<U>> : FieldTraits<U*> {};

template <class V>
using Plain = std::remove_cvref_t<V>;

template <class V>
FieldValue ToValue(const V& v) {
    using Tr = FieldTraits<V>;
    if constexpr (Tr::kType == FieldType::Object) {
        if constexpr (std::is_pointer_v<V>) return static_cast<Object*>(const_cast<typename Tr::Target*>(v));
        else return static_cast<Object*>(v.get());
    } else {
        return static_cast<typename Tr::Held>(v);
    }
}

// An object of another class than the field holds; Assign names the class
// the field expects.
class WrongObject : public std::invalid_argument {
public:
    explicit WrongObject(std::string_view got)
        : std::invalid_argument("expected another kind of object, got " + std::string(got)), got_(got) {}
    const std::string& Got() const { return got_; }

private:
    std::string got_;
};

// An object value as the field's class: a scene object stands for nothing
// but itself; a component type is also found on a scene object given.
template <class U>
U* ObjectAs(Object* o) {
    if (o == nullptr) return nullptr;
    if (auto* u = dynamic_cast<U*>(o)) return u;
    if constexpr (std::is_base_of_v<Component, U>) {
        if (auto* so = dynamic_cast<SceneObject*>(o))
            if (U* c = so->GetComponent<U>()) return c;
    }
    throw WrongObject(o->TypeName());
}

template <class V>
V FromValue(const FieldValue& value) {
    using Tr = FieldTraits<V>;
    if constexpr (Tr::kType == FieldType::Object) {
        return V(ObjectAs<typename Tr::Target>(std::get<Object*>(value)));
    } else {
        return static_cast<V>(std::get<typename Tr::Held>(value));
    }
}

template <class F>
struct FirstArg : FirstArg<decltype(&F::operator())> {};
template <class C, class R, class A>
struct FirstArg<R (C::*)(A) const> {
    using Type = Plain<A>;
};
template <class R, class A>
struct FirstArg<R (*)(A)> {
    using Type = Plain<A>;
};

// Reads an object field from a path in the tree being built. A field naming
// a component is set once every component of the tree exists.
template <class U>
void ReadObjectPath(const FieldDescription& field, Component& c, const nlohmann::json& v, const FieldContext& ctx) {
    if (v.is_null()) {
        field.Assign(c, FieldValue(static_cast<Object*>(nullptr)));
        return;
    }
    if (!v.is_string()) throw std::invalid_argument("expected an object path, got " + v.dump());
    std::string path = v.get<std::string>();
    SceneObject* object = ctx.ResolveObject(path);
    if (!object) throw std::invalid_argument("no object \"" + path + "\" in the template");
    if constexpr (std::is_base_of_v<Component, U>) {
        ctx.AfterComponents(c, [held = Ref<SceneObject>(object), path, field](Component& self) {
            U* target = held ? held->GetComponent<U>() : nullptr;
            // Runs after the reader's caller named the field: name it here.
            std::string at = std::string(self.TypeName()) + "." + field.name + ": ";
            if (!target)
                throw std::invalid_argument(at + "object \"" + path + "\" has no " +
                                            (field.typeName.empty() ? std::string("such component") : field.typeName));
            try {
                field.Assign(self, FieldValue(static_cast<Object*>(target)));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(at + e.what());
            }
        });
    } else {
        field.Assign(c, FieldValue(static_cast<Object*>(object)));
    }
}

}  // namespace detail

// Builds the description of T, whose described base is Base (Object for the
// root); the registry names the base from the base's own description. Doc, Label, Mark and Check apply to the field added last, or to
// the type before any field is added.
template <class T, class Base = Object>
class Describe {
    static_assert(std::is_base_of_v<Base, T> || std::is_same_v<Base, T>);

public:
    explicit Describe(std::string name) {
        d_.name = std::move(name);
        d_.type = &typeid(T);
        d_.baseType = &typeid(Base);
        d_.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        d_.asComponent = [](void* p) -> Component* { return static_cast<Component*>(static_cast<T*>(p)); };
        d_.is = [](const Component& c) {
            if constexpr (std::is_base_of_v<T, Component>) return true;  // a cast to itself cannot fail
            else return dynamic_cast<const T*>(&c) != nullptr;
        };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            d_.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }

    // A base: found by look-ups by its name, never made on its own.
    Describe& Abstract() {
        d_.create = nullptr;
        return *this;
    }

    // A data member, read and written.
    template <class V>
    Describe& Field(std::string name, V T::*member) {
        return Add<V>(std::move(name), [member](const T& t) -> const V& { return t.*member; },
                      [member](T& t, V v) { t.*member = std::move(v); }, {});
    }
    template <class V>
        requires std::is_enum_v<V>
    Describe& Field(std::string name, V T::*member, EnumNames names) {
        return Add<V>(std::move(name), [member](const T& t) { return t.*member; }, [member](T& t, V v) { t.*member = v; },
                      names);
    }
    // Through a getter and a setter (member functions or callables taking the object).
    template <class G, class S>
    Describe& Field(std::string name, G get, S set) {
        using V = detail::Plain<decltype(std::invoke(get, std::declval<const T&>()))>;
        return Add<V>(std::move(name), std::move(get), std::move(set), {});
    }
    template <class G, class S>
    Describe& Field(std::string name, G get, S set, EnumNames names) {
        using V = detail::Plain<decltype(std::invoke(get, std::declval<const T&>()))>;
        return Add<V>(std::move(name), std::move(get), std::move(set), names);
    }
    // Seen by scripts, never written (so never in files).
    template <class G>
    Describe& Getter(std::string name, G get) {
        using V = detail::Plain<decltype(std::invoke(get, std::declval<const T&>()))>;
        return Add<V>(std::move(name), std::move(get), nullptr, {});
    }
    // In files only, read by `read(T&, json[, context])`, which throws
    // std::invalid_argument with the reason.
    template <class F>
    Describe& Read(std::string name, F read) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::Custom;
        f.read = [read = std::move(read)](const FieldDescription&, Component& c, const nlohmann::json& v,
                                          const FieldContext& ctx) {
            if constexpr (std::is_invocable_v<F, T&, const nlohmann::json&, const FieldContext&>)
                read(static_cast<T&>(c), v, ctx);
            else
                read(static_cast<T&>(c), v);
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // The last field's check: `check(value)` throws std::invalid_argument
    // with the reason; runs for files and scripts alike.
    template <class F>
    Describe& Check(F check) {
        using A = typename detail::FirstArg<F>::Type;
        Last("Check").check = [check = std::move(check)](const FieldValue& v) { check(detail::FromValue<A>(v)); };
        return *this;
    }
    // The class an object field holds, as pages and messages name it.
    Describe& Of(std::string typeName) {
        Last("Of").typeName = std::move(typeName);
        return *this;
    }
    // Scripts see the field; files do not carry it.
    Describe& NotInFiles() {
        Last("NotInFiles").read = nullptr;
        return *this;
    }
    Describe& Doc(std::string text) {
        (d_.fields.empty() ? d_.doc : d_.fields.back().doc) = std::move(text);
        return *this;
    }
    Describe& Label(std::string text) {
        (d_.fields.empty() ? d_.label : d_.fields.back().label) = std::move(text);
        return *this;
    }
    Describe& Mark(std::string marking) {
        (d_.fields.empty() ? d_.markings : d_.fields.back().markings).push_back(std::move(marking));
        return *this;
    }

    operator ComponentDescription() && { return std::move(d_); }
    operator ComponentDescription() const& { return d_; }

private:
    FieldDescription& Last(const char* what) {
        if (d_.fields.empty()) throw std::logic_error(std::string(what) + " before any field of " + d_.name);
        return d_.fields.back();
    }

    template <class V, class G, class S>
    Describe& Add(std::string name, G get, S set, EnumNames names) {
        using Tr = detail::FieldTraits<V>;
        FieldDescription f;
        f.name = std::move(name);
        f.type = Tr::kType;
        if constexpr (Tr::kType == FieldType::Enum) {
            if (names.values.empty()) throw std::logic_error(d_.name + "." + f.name + ": an enum field needs its names");
            f.typeName = std::string(names.name);
            for (auto n : names.values) f.enumNames.emplace_back(n);
        }
        f.get = [get = std::move(get)](const Component& c) {
            return detail::ToValue<V>(std::invoke(get, static_cast<const T&>(c)));
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.set = [set = std::move(set)](Component& c, const FieldValue& v) {
                std::invoke(set, static_cast<T&>(c), detail::FromValue<V>(v));
            };
            if constexpr (Tr::kType == FieldType::Object)
                f.read = &detail::ReadObjectPath<typename Tr::Target>;
            else
                f.read = [](const FieldDescription& self, Component& c, const nlohmann::json& v, const FieldContext&) {
                    self.Assign(c, self.Parse(v));
                };
        }
        d_.fields.push_back(std::move(f));
        return *this;
    }

    ComponentDescription d_;
};

}  // namespace engine
