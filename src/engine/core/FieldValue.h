#pragma once
// One field value as it travels between a component and its readers (template
// files, scripts, the editor) without them knowing the component's C++ type.
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

class Object;

enum class FieldType {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Enum,    // held as its index into the field's enum names
    Object,  // a scene object or component (or nothing)
    Custom,  // template-only: read by the field's own reader
};

// Alternatives in the order of FieldType up to Object (Enum shares int).
using FieldValue = std::variant<bool, int, float, std::string, Vector2, Vector3, Quaternion, Color, Object*>;

// "number", "Vector2"...: how pages and messages name a field type.
std::string_view FieldTypeName(FieldType type);

}  // namespace engine
