/*
 * Turns JSON into typed field values and puts values into components. For a plain field the reader
 * hands Parse's result to Assign, which applies the enum range and the field's own check before
 * the setter. Cloning calls Assign without Parse, so Assign does not rely on Parse having checked
 * anything. Refused values raise std::invalid_argument with text saying what was expected.
 */
#include "engine/core/ComponentDescription.h"

#include <array>
#include <cstdint>

namespace engine {

std::string_view FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Bool: return "boolean";
        case FieldType::Int: return "integer";
        case FieldType::Float: return "number";
        case FieldType::String: return "string";
        case FieldType::Vector2: return "Vector2";
        case FieldType::Vector3: return "Vector3";
        case FieldType::Quaternion: return "Quaternion";
        case FieldType::Color: return "Color";
        case FieldType::Enum: return "enum";
        case FieldType::Object: return "object";
        case FieldType::Custom: return "record";
    }
    return "?";
}

namespace {

using json = nlohmann::json;

// Accepts integers too, so 3 reads as 3.0; a boolean or a numeric string is refused.
float Number(const json& v) {
    if (!v.is_number()) throw std::invalid_argument("expected a number, got " + v.dump());
    return v.get<float>();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r, g, b] / [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
Color ParseColor(const json& v) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4))
        return {Number(v[0]), Number(v[1]), Number(v[2]), v.size() == 4 ? Number(v[3]) : 1.0f};
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            std::array<float, 4> c{0, 0, 0, 1};
            bool ok = true;
            // Each step takes two digits after the '#'. For "#80FF00", i is 0, 2, 4 and fills
            // channels 0 to 2 with 128/255, 1 and 0; alpha keeps its initial 1.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
    }
    throw std::invalid_argument("expected a colour ([r, g, b, a] or \"#RRGGBBAA\"), got " + v.dump());
}

std::string AllowedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

FieldValue FieldDescription::Parse(const json& v) const {
    switch (type) {
        case FieldType::Bool:
            if (!v.is_boolean()) throw std::invalid_argument("expected true or false, got " + v.dump());
            return v.get<bool>();
        case FieldType::Int:
            if (!v.is_number_integer()) throw std::invalid_argument("expected an integer, got " + v.dump());
            // The round trip through a 32-bit int exposes overflow: 3000000000 comes back as
            // -1294967296, differs and is refused.
            if (v.get<std::int64_t>() != static_cast<int>(v.get<std::int64_t>()))
                throw std::invalid_argument("integer out of range: " + v.dump());
            return static_cast<int>(v.get<std::int64_t>());
        case FieldType::Float: return Number(v);
        case FieldType::String:
            if (!v.is_string()) throw std::invalid_argument("expected a string, got " + v.dump());
            return v.get<std::string>();
        case FieldType::Vector2:
            // [x, y] or {"x": .., "y": ..}
            if (v.is_array() && v.size() == 2) return Vector2{Number(v[0]), Number(v[1])};
            // The size test refuses extra keys, so an object with x, y and z is an error, not a
            // silently shortened vector.
            if (v.is_object() && v.size() == 2 && v.contains("x") && v.contains("y"))
                return Vector2{Number(v["x"]), Number(v["y"])};
            throw std::invalid_argument("expected [x, y], got " + v.dump());
        case FieldType::Vector3:
            if (v.is_array() && v.size() == 3) return Vector3{Number(v[0]), Number(v[1]), Number(v[2])};
            throw std::invalid_argument("expected [x, y, z], got " + v.dump());
        case FieldType::Quaternion:
            // Euler degrees [x, y, z] or the quaternion [x, y, z, w]
            if (v.is_array() && v.size() == 3) return Quaternion::Euler({Number(v[0]), Number(v[1]), Number(v[2])});
            if (v.is_array() && v.size() == 4) return Quaternion{Number(v[0]), Number(v[1]), Number(v[2]), Number(v[3])};
            throw std::invalid_argument("expected Euler degrees [x, y, z] or [x, y, z, w], got " + v.dump());
        case FieldType::Color: return ParseColor(v);
        case FieldType::Enum:
            if (v.is_string()) {
                std::string s = v.get<std::string>();
                // The result is the name's position in enumNames, and the match is exact,
                // including case. A number in the file goes to the error below.
                for (std::size_t i = 0; i < enumNames.size(); ++i)
                    if (enumNames[i] == s) return static_cast<int>(i);
            }
            throw std::invalid_argument("expected one of " + AllowedNames(enumNames) + ", got " + v.dump());
        case FieldType::Object:
        case FieldType::Custom: break;
    }
    // Object and Custom fields land here. This is a logic_error because the call is at fault, not
    // the value in the file.
    throw std::logic_error(name + ": a " + std::string(FieldTypeName(type)) + " field has its own reader");
}

// The value must hold the variant type that matches the field; otherwise std::get throws
// std::bad_variant_access, which is not turned into invalid_argument here.
void FieldDescription::Assign(Component& component, const FieldValue& value) const {
    if (!set) throw std::invalid_argument("'" + name + "' is read-only");
    // Tested before the setter casts the int to the enum. With three names, 0 to 2 pass and 3 is
    // refused.
    if (type == FieldType::Enum) {
        int v = std::get<int>(value);
        if (v < 0 || v >= static_cast<int>(enumNames.size()))
            throw std::invalid_argument("bad " + name + " value " + std::to_string(v) + " (0.." +
                                        std::to_string(enumNames.size() - 1) + " expected)");
    }
    // The conversion inside check and set knows only which class it got, so the catch adds the
    // expected one from typeName, as in "expected Text, got Collider".
    try {
        if (check) check(value);
        set(component, value);
    } catch (const detail::WrongObject& e) {
        throw std::invalid_argument("expected " + (typeName.empty() ? std::string("another kind of object") : typeName) +
                                    ", got " + e.Got());
    }
}

// A base's fields are not searched, as they sit in the base's own description. The pointer refers
// into fields, so changing that vector can leave it dangling. Null when no name matches.
const FieldDescription* ComponentDescription::OwnField(std::string_view fieldName) const {
    for (const FieldDescription& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

}  // namespace engine
